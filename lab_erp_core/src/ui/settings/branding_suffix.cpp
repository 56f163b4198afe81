/*
 * Places a unit label inside a line edit, at its right end.
 */
#include "ui/settings/branding_suffix.h"

#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace BrandingSuffix {

void attach(QLineEdit *edit, const QString &suffix) {
  // Only a hint to on-screen keyboards; it does not reject other characters.
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto *unit = new ErpTextLabel(suffix, ErpText::captionStrong);
  unit->setObjectName(QStringLiteral("numberSuffix"));
  // Clicks on the unit reach the line edit beneath.
  unit->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto *row = new QHBoxLayout(edit);
  row->setContentsMargins(0, 0, 12, 0);
  row->addStretch(1);
  row->addWidget(unit);
  const QMargins margins = edit->textMargins();
  // Stops typed text from running under the unit: a 16 px wide label reserves 26 px.
  edit->setTextMargins(margins.left(), margins.top(), unit->sizeHint().width() + 10, margins.bottom());
}

} // namespace BrandingSuffix
