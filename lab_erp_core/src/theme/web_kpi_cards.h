#pragma once
// The three figure tiles: on a gradient (tappable), with a round icon, and
// with a coloured left bar and an optional progress bar.
#include "theme/erp_card_frame.h"

#include <QIcon>
#include <functional>
#include <optional>

class ErpIconView;
class ErpPillLabel;
class ErpTextLabel;

class WebGradientKpiCard final : public ErpCardFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebGradientKpiCard)
public:
  // `colors` must hold at least one colour; the first tints the shadow.
  WebGradientKpiCard(const QString &title, const QString &value, const QString &caption, const QIcon &icon,
                     const QList<QColor> &colors, std::function<void()> onTap, QWidget *parent = nullptr);

  void setValue(const QString &value);
  void setCaption(const QString &caption);
  QString value() const;
  // Runs the tile's tap, as a click or Enter does (screen readers press it
  // through its press action).
  void press();
  bool isPressable() const { return bool(m_onTap); }

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintInside(QPainter &p, const QRectF &box) override;
  bool paintsInside() const override { return true; }

private:
  ErpTextLabel *m_value;
  ErpPillLabel *m_caption;
  std::function<void()> m_onTap;
  bool m_hover = false;
  bool m_pressed = false;
};

class WebIconKpiCard final : public ErpCardFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebIconKpiCard)
public:
  WebIconKpiCard(const QString &label, const QString &value, const std::optional<QString> &caption, const QIcon &icon,
                 const QColor &iconColor, const QColor &backgroundColor, const QColor &iconBackgroundColor,
                 QWidget *parent = nullptr);

  void setValue(const QString &value);
  QString value() const;
  QColor valueColor() const;
  // For a tile whose meaning flips (surplus or deficit).
  void setLabel(const QString &label);
  QString label() const; // as shown, in capitals
  void setIconColors(const QColor &iconColor, const QColor &iconBackgroundColor);

private:
  ErpTextLabel *m_value;
  ErpTextLabel *m_label;
  QWidget *m_badge; // the round icon
};

class WebLeftBorderKpiCard final : public ErpCardFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebLeftBorderKpiCard)
public:
  WebLeftBorderKpiCard(const QString &label, const QString &tag, const QColor &tagColor, const QString &value,
                       const QString &caption, const QColor &barColor, std::optional<double> progress = std::nullopt,
                       QWidget *parent = nullptr);

  void setValue(const QString &value);
  QString value() const;
  void setTag(const QString &tag, const QColor &tagColor);
  QString tag() const;
  QColor tagColor() const;
  void setCaption(const QString &caption);
  QString caption() const;
  // The shown fill of the progress bar, clamp(progress, 0, 1); none without a bar.
  std::optional<double> progressFraction() const;
  // Moves the bar of a tile built with one (a tile without keeps none).
  void setProgress(double fraction, const QColor &color);

protected:
  void paintInside(QPainter &p, const QRectF &box) override;
  bool paintsInside() const override { return true; }

private:
  ErpPillLabel *m_tag;
  ErpTextLabel *m_caption;
  QWidget *m_track = nullptr;
  ErpTextLabel *m_value;
  QColor m_barColor;
  std::optional<double> m_progress;
};
