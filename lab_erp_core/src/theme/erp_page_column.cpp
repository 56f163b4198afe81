#include "theme/erp_page_column.h"

#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout *addErpPageColumn(QWidget *page, const QString &name) {
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *scroll = new QScrollArea(page);
  scroll->setObjectName(name + QStringLiteral("Scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto *content = new QWidget;
  content->setObjectName(name + QStringLiteral("Content"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);
  // Placed while still empty: given a filled widget, a scroll area measures
  // all of it at once for the few pixels it has before it is shown, laying
  // every wrapped text out in narrow lines for nothing. The caller fills it
  // afterwards, and it is measured once, at its size.
  scroll->setWidget(content);
  return column;
}
