#pragma once
// The heading band of a table made of row widgets: the column titles in the
// table's heading look on a light fill, laid out at the same shares and
// padding as the rows so each title stands over its column.
#include <QList>
#include <QStringList>
#include <QWidget>

class ErpTableHeaderBand final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpTableHeaderBand)
public:
  // `shares` holds one stretch per title; the last title is right-aligned
  // when `lastRight` is set (an actions column).
  ErpTableHeaderBand(const QStringList &titles, const QList<int> &shares, bool lastRight, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
};
