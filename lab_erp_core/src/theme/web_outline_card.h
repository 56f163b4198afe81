#pragma once
// A white card with a 3 px accent strip on top, a header (icon, title,
// subtitle, actions), a divider and the body. The actions sit beside the
// title block when the header has 680 px or more inside its padding, below it
// otherwise.
#include "config/windows_profile.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_colors.h"

#include <QIcon>
#include <QMargins>

class ErpTextLabel;
class QBoxLayout;

class WebOutlineCard final : public ErpCardFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebOutlineCard)
public:
  static constexpr int kActionsBesideWidth = 680;

  // Takes ownership of `body` and the `actions`.
  WebOutlineCard(const WindowsAppProfile &profile, const QIcon &icon, const QString &title, const QString &subtitle,
                 const QList<QWidget *> &actions, QWidget *body, const QMargins &bodyPadding = QMargins(16, 14, 16, 16),
                 const QColor &accentColor = erpColor(ErpColor::primary), QWidget *parent = nullptr);

  void setTitle(const QString &title);
  void setSubtitle(const QString &subtitle);
  QWidget *body() const { return m_body; }
  // True while the actions stand beside the title block.
  bool actionsBeside() const { return m_beside; }

protected:
  void paintInside(QPainter &p, const QRectF &box) override;
  bool paintsInside() const override { return true; }

private:
  void arrange(int headerWidth);

  QColor m_accent;
  QWidget *m_header;
  QBoxLayout *m_headerLayout;
  QWidget *m_titleBlock;
  QWidget *m_actions = nullptr;
  ErpTextLabel *m_title;
  ErpTextLabel *m_subtitle;
  QWidget *m_body;
  bool m_beside = false;
};
