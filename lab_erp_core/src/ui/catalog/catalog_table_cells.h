#pragma once
// Pieces the catalogue's two tables share: fixed-width cells, the heading
// labels and a row that draws a hairline under itself.
#include <QWidget>

class ErpTextLabel;

namespace CatalogTableCells {
inline constexpr int kGap = 12;
inline constexpr int kSidePad = 16;
inline constexpr int kRowHeight = 50;

// A cell of `width` (0: stretching) holding `content` aligned within it.
QWidget *cell(int width, QWidget *content, Qt::Alignment align);
ErpTextLabel *heading(const QString &text, Qt::Alignment align);
} // namespace CatalogTableCells

// A table row: a white band with a hairline along its bottom.
class CatalogTableRow : public QWidget {
  Q_OBJECT
public:
  explicit CatalogTableRow(QWidget *parent = nullptr, bool headingRow = false);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool m_heading;
};
