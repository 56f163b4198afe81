#pragma once
// The body every working page shares: the page scrolls up and down as one
// (never sideways; the tables inside scroll sideways themselves) and its
// sections stand in one column with the pages' margins and gaps. The scroll
// area is named <name>Scroll and its content <name>Content, so tests and
// screenshots find them.
//
//   QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("doctors"));
//   column->addWidget(buildHeader());
//   column->addStretch(1);
#include <QString>

class QVBoxLayout;
class QWidget;

QVBoxLayout *addErpPageColumn(QWidget *page, const QString &name);
