#pragma once
// A white rounded card around one child.
#include "config/windows_profile.h"
#include "theme/erp_card_frame.h"

#include <QMargins>

class ErpCard final : public ErpCardFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpCard)
public:
  // Takes ownership of `child`.
  ErpCard(QWidget *child, const WindowsAppProfile &profile, const QMargins &padding, QWidget *parent = nullptr);

  QWidget *child() const { return m_child; }

private:
  QWidget *m_child;
};
