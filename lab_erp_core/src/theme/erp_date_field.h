#pragma once
// ErpDateField: a labelled box showing a date (yyyy-MM-dd unless told) with a
// calendar button; a click opens ErpDatePicker bounded by the field's range
// and reports the picked date through `onChanged`. Like the other controls
// it shows the owner's date: pass the new one back with setDate.
#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcorotask.h>

class ErpTextField;

class ErpDateField final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpDateField)
public:
  ErpDateField(const QString &label, std::optional<QDate> date, QDate first, QDate last,
               std::function<void(const QDate &)> onChanged, QWidget *parent = nullptr);

  void setDate(std::optional<QDate> date);
  std::optional<QDate> date() const { return m_date; }
  void setRange(QDate first, QDate last);
  void setDisplayFormat(const QString &format);
  QString text() const;
  // Opens the picker (what a click does).
  QCoro::Task<> choose();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  ErpTextField *m_field;
  std::optional<QDate> m_date;
  QDate m_first;
  QDate m_last;
  QString m_format = QStringLiteral("yyyy-MM-dd");
  std::function<void(const QDate &)> m_onChanged;
  bool m_choosing = false;
};
