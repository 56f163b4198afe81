#pragma once
// A filled circle with a letter or an icon in its middle (a person's avatar).
// The letter is plain text drawn by the widget, so any name is safe to show.
#include <QColor>
#include <QIcon>
#include <QWidget>

class ErpAvatarCircle final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpAvatarCircle)
public:
  ErpAvatarCircle(int diameter, const QColor &fill, const QColor &foreground, QWidget *parent = nullptr);

  // Shows `letter` (usually one character); clears the icon.
  void setLetter(const QString &letter);
  // Shows `icon` tinted in the foreground colour; clears the letter.
  void setIcon(const QIcon &icon);
  void setColors(const QColor &fill, const QColor &foreground);
  QString letter() const { return m_letter; }

  // The first character of the trimmed name, upper-cased, or `fallback` when
  // the name is blank.
  static QString initialOf(const QString &name, const QString &fallback = QStringLiteral("U"));

  QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int m_diameter;
  QColor m_fill;
  QColor m_foreground;
  QString m_letter;
  QIcon m_icon;
};
