#pragma once
// One compact branch row of the branches tab: the office or shop icon, the
// name with its code, the subtitle and the "MAIN LAB" or "HUB" pill.
#include "pages/settings/branches_tab_values.h"

#include <QWidget>

class ErpIconView;
class ErpTextLabel;
class StatusPill;

class BranchRowView final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BranchRowView)
public:
  explicit BranchRowView(const BranchesTabValues::Row &row, QWidget *parent = nullptr);
  void setRow(const BranchesTabValues::Row &row);
  const BranchesTabValues::Row &row() const { return m_row; }
  StatusPill *tag() const { return m_tag; }

private:
  BranchesTabValues::Row m_row;
  ErpIconView *m_icon;
  ErpTextLabel *m_title;
  ErpTextLabel *m_subtitle;
  StatusPill *m_tag;
};
