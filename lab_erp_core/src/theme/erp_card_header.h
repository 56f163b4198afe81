#pragma once
// The title line of a card: a brand-blue glyph, the title in the card-title
// look and an optional trailing widget (a pill, a "View All" button).
#include "theme/erp_icons.h"

#include <QWidget>

class ErpTextLabel;

class ErpCardHeader final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpCardHeader)
public:
  // Takes over `trailing`.
  ErpCardHeader(ErpGlyph glyph, int glyphSize, int gap, const QString &title, QWidget *trailing = nullptr,
                QWidget *parent = nullptr);
  ErpTextLabel *title() const { return m_title; }

private:
  ErpTextLabel *m_title;
};
