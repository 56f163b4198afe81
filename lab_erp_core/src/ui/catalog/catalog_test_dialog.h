#pragma once
// CatalogTestDialog: adds a test to the catalogue or edits one, in the full
// layout (Test List page) or the short one (Test Category page). It only
// closes with yes (its save button, once code and name are filled) or with
// no answer; the page then hands the body to the store.
#include "pages/catalog/catalog_test_editor_state.h"
#include "theme/erp_record_dialog.h"
#include "ui/catalog/catalog_dialog_parts.h"

#include <QString>

template <typename T> class ErpDropdown;
class QLineEdit;
class QPlainTextEdit;

class CatalogTestDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogTestDialog)
public:
  CatalogTestDialog(CatalogTestEditorState state, QWidget *from);

  const CatalogTestEditorState &state() const { return m_state; }
  // The save button's work.
  void save();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildBody();
  QWidget *descriptionBlock();
  QLineEdit *lineEdit(const QString &hint, const QString &objectName, QString CatalogTestEditorState::*member);
  QPlainTextEdit *textBox(const QString &hint, const QString &objectName, QString CatalogTestEditorState::*member,
                          int lines);
  void refresh();

  CatalogTestEditorState m_state;
  QWidget *m_banner = nullptr;
  ErpDropdown<QString> *m_category = nullptr;
  ErpDropdown<QString> *m_subCategory = nullptr;
  ErpDropdown<QString> *m_sampleType = nullptr;
  ErpDropdown<QString> *m_method = nullptr;
  CatalogDialogParts::StatusSwitch m_status{};
};
