/*
 * Edits a category in a state object that the dialog holds as its own. The field handlers write
 * each change straight into that state, and save() lets the state's confirm() decide: yes accepts
 * the dialog, no leaves it open and refresh() shows the state's error. The constructor must build
 * the body before its first refresh(), which uses the banner and the status switch made there.
 */
#include "ui/catalog/catalog_category_dialog.h"

#include "theme/erp_icons.h"
#include "theme/erp_theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kBodyWidth = 480; // a 520 px dialog
}

CatalogCategoryDialog::CatalogCategoryDialog(CatalogCategoryDialogState state, QWidget *from)
    : ErpRecordDialog(from, QString(), {}, TitleLook::blueBar), m_state(std::move(state)) {
  setObjectName(QStringLiteral("catalogCategoryDialog"));
  setTitle(m_state.title(), ErpIcons::glyph(m_state.isEditing() ? ErpGlyph::edit : ErpGlyph::addCircle));
  addTitleCloseButton(CloseAnswer::none)->setObjectName(QStringLiteral("catalogDialogClose"));
  setBody(buildBody(), kBodyWidth);
  QPushButton *cancel = addCancelButton();
  cancel->setObjectName(QStringLiteral("catalogCategoryCancel"));
  cancel->setIcon(ErpIcons::glyph(ErpGlyph::close, erpColor(ErpColor::text)));
  ErpTheme::setButtonKind(cancel, ErpButtonKind::outlined);
  CatalogDialogParts::moveToFooterStart(cancel);
  QPushButton *saveButton = addActionButton(
      m_state.saveText(),
      ErpIcons::glyph(m_state.isEditing() ? ErpGlyph::check : ErpGlyph::download, erpColor(ErpColor::white)),
      erpColor(ErpColor::primary), [this] { save(); });
  saveButton->setObjectName(QStringLiteral("catalogCategorySave"));
  refresh();
}

QWidget *CatalogCategoryDialog::buildBody() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  m_banner = CatalogDialogParts::errorBanner(QStringLiteral("catalogCategoryError"));
  column->addWidget(m_banner);

  auto *name = new QLineEdit(m_state.name);
  name->setObjectName(QStringLiteral("catalogCategoryName"));
  name->setPlaceholderText(QStringLiteral("e.g. Hematology or Complete Blood Count (CBC)"));
  // textEdited reports typing only. The handler refreshes nothing, so an error on show stays until
  // the next save or status change re-reads the state.
  connect(name, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.name = text; });
  column->addWidget(CatalogDialogParts::labeled(QStringLiteral("Title / Category Name"), true, name));

  auto *description = new QPlainTextEdit;
  description->setObjectName(QStringLiteral("catalogCategoryDescription"));
  // Filled before textChanged is connected, so loading the text does not count as an edit.
  description->setPlainText(m_state.description);
  description->setPlaceholderText(QStringLiteral("Enter description details..."));
  description->setTabChangesFocus(true);
  // Three text lines plus 22 px: a line spacing of 16 gives 70 px.
  description->setFixedHeight(description->fontMetrics().lineSpacing() * 3 + 22);
  connect(description, &QPlainTextEdit::textChanged, this,
          [this, description] { m_state.description = description->toPlainText(); });
  column->addWidget(CatalogDialogParts::labeled(QStringLiteral("Description"), false, description));

  m_status = CatalogDialogParts::statusSwitch(
      m_state.isActive,
      [this](bool on) {
        // The state is set first because refresh() draws the switch and its text from it.
        m_state.isActive = on;
        refresh();
      },
      QStringLiteral("catalogCategoryActive"));
  column->addWidget(CatalogDialogParts::labeled(QStringLiteral("Status"), false, m_status.widget));
  return body;
}

void CatalogCategoryDialog::refresh() {
  CatalogDialogParts::showStatus(m_status, m_state.isActive);
  CatalogDialogParts::setBannerText(m_banner, m_state.error);
  CatalogDialogParts::refitBody(this);
}

void CatalogCategoryDialog::showEvent(QShowEvent *event) {
  // The base handles the show first; the refit is only queued and runs after it.
  ErpRecordDialog::showEvent(event);
  CatalogDialogParts::refitBody(this);
}

void CatalogCategoryDialog::save() {
  if (m_state.confirm()) {
    accept();
    return;
  }
  refresh();
}
