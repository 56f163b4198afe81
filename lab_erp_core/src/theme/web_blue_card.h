#pragma once
// A white card under a blue title bar (solid, or a left-to-right gradient).
#include "config/windows_profile.h"
#include "theme/erp_card_frame.h"

#include <QIcon>
#include <QMargins>

class ErpTextLabel;

class WebBlueCard final : public ErpCardFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebBlueCard)
public:
  // Takes ownership of `body` and the `actions`.
  WebBlueCard(const WindowsAppProfile &profile, const QIcon &icon, const QString &title, QWidget *body,
              const QList<QWidget *> &actions = {}, bool gradient = false,
              const QMargins &bodyPadding = QMargins(16, 16, 16, 16), QWidget *parent = nullptr);

  void setTitle(const QString &title);
  QString title() const;
  QWidget *body() const { return m_body; }
  QWidget *titleBar() const { return m_bar; }

protected:
  void paintInside(QPainter &p, const QRectF &box) override;
  bool paintsInside() const override { return true; }

private:
  QWidget *m_bar;
  ErpTextLabel *m_title;
  QWidget *m_body;
  bool m_gradient;
};
