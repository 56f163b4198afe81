#pragma once
// Small pieces both catalogue panels build: the search box, the divider,
// the coloured header button and the centred empty-list text.
#include <QColor>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace CatalogPanelParts {
QLineEdit *searchBox(const QString &hint, const QString &objectName);
QWidget *divider();
QPushButton *addButton(const QString &text, const QColor &fill, const QString &objectName);
QWidget *emptyText(const QString &text, const QString &objectName);
} // namespace CatalogPanelParts
