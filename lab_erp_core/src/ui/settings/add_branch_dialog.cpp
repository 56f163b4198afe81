/*
 * Builds a branch entry form whose editors write straight into the dialog's own form struct as the
 * user types. The constructor lays out the body, then adds the cancel and save buttons. Nothing is
 * checked or stored here; the owner reads the entered values through form().
 */
#include "ui/settings/add_branch_dialog.h"

#include "theme/erp_icons.h"
#include "theme/erp_text_field.h"
#include "theme/erp_colors.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Wires one labelled editor to the string it fills. textEdited fires for typing but not for
// setText, so a text set from code would not reach target.
ErpTextField *field(const QString &label, const QString &objectName, QString *target) {
  auto *f = new ErpTextField(label);
  f->setObjectName(objectName);
  // The inner line edit gets its own name, such as branchNameEdit inside branchName, so the two
  // can be looked up separately.
  f->edit()->setObjectName(objectName + QStringLiteral("Edit"));
  // The dialog owns the form and outlives its editors.
  QObject::connect(f->edit(), &QLineEdit::textEdited, f, [target](const QString &t) { *target = t; });
  return f;
}

} // namespace

AddBranchDialog::AddBranchDialog(QWidget *from)
    : ErpRecordDialog(from, QStringLiteral("Add Collection Center / Branch"), ErpIcons::glyph(ErpGlyph::hub)) {
  setObjectName(QStringLiteral("addBranchDialog"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(14);
  column->addWidget(field(QStringLiteral("Branch Name *"), QStringLiteral("branchName"), &m_form.name));
  auto *row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(field(QStringLiteral("Branch Code *"), QStringLiteral("branchCode"), &m_form.code), 1);
  row->addWidget(field(QStringLiteral("Phone"), QStringLiteral("branchPhone"), &m_form.phone), 1);
  column->addLayout(row);
  column->addWidget(field(QStringLiteral("Address"), QStringLiteral("branchAddress"), &m_form.address));
  setBody(body, 420);
  addCancelButton()->setObjectName(QStringLiteral("branchCancel"));
  addSaveButton(QStringLiteral("Create Branch"), ErpIcons::glyph(ErpGlyph::check), erpColor(ErpColor::success))
      ->setObjectName(QStringLiteral("branchCreate"));
}
