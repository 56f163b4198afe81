#pragma once
// CatalogCategoryDialog: adds a Test Master category or edits one. It only
// closes with yes (its save button, once the name is filled) or with no
// answer; the page then hands the body to the store.
#include "pages/catalog/catalog_category_dialog_state.h"
#include "theme/erp_record_dialog.h"
#include "ui/catalog/catalog_dialog_parts.h"

class CatalogCategoryDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogCategoryDialog)
public:
  CatalogCategoryDialog(CatalogCategoryDialogState state, QWidget *from);

  const CatalogCategoryDialogState &state() const { return m_state; }
  void save();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildBody();
  void refresh();

  CatalogCategoryDialogState m_state;
  QWidget *m_banner = nullptr;
  CatalogDialogParts::StatusSwitch m_status{};
};
