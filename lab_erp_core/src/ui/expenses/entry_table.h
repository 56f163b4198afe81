#pragma once
// The tables of the Income & Expense page: a heading row and one row widget
// per entry in fixed columns, with a delete button at the end of each row.
// Rows are rebuilt only when their texts change.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

struct EntryTableColumn {
  enum class Kind { text, strong, pill, amount };
  QString heading;
  int width = 120;
  Kind kind = Kind::text;
};

struct EntryTableRow {
  qint64 id = 0;
  QStringList cells;
  bool operator==(const EntryTableRow &) const = default;
};

class QVBoxLayout;

class EntryTable final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EntryTable)
public:
  // `accent` colours the amounts, `pill` the pills (an expense's category
  // is blue, its amount red); `deleteTip` names the delete button ("Delete
  // Expense").
  EntryTable(QList<EntryTableColumn> columns, QColor accent, QColor pill, QString deleteTip,
             std::function<void(qint64 id)> onDelete, QWidget *parent = nullptr);

  bool setRows(const QList<EntryTableRow> &rows);
  const QList<EntryTableRow> &rows() const { return m_rows; }
  int rebuildCount() const { return m_rebuilds; }

private:
  QWidget *buildRow(const EntryTableRow &row);

  QList<EntryTableColumn> m_columns;
  QColor m_accent;
  QColor m_pill;
  QString m_deleteTip;
  std::function<void(qint64)> m_onDelete;
  QList<EntryTableRow> m_rows;
  QVBoxLayout *m_rowsColumn;
  int m_rebuilds = 0;
};
