#pragma once
// Pieces of the catalogue's two record dialogs: the label above a field
// (capitals, small, bold, grey, a red " *" when required), the red error
// banner, the "Status" switch with its text, a close button in the blue
// title bar and "Cancel" moved to the footer's left end.
#include <QString>
#include <functional>
#include <optional>

class ErpRecordDialog;
class ErpTextLabel;
class ErpToggleSwitch;
class QPushButton;
class QWidget;

namespace CatalogDialogParts {
// `field` under its label; the plain label becomes its accessible name.
QWidget *labeled(const QString &label, bool required, QWidget *field);
// A red banner holding an error icon and `text` (hidden until setBannerText).
QWidget *errorBanner(const QString &objectName);
void setBannerText(QWidget *banner, const std::optional<QString> &text);
QString bannerText(const QWidget *banner);

struct StatusSwitch {
  QWidget *widget;
  ErpToggleSwitch *toggle;
  ErpTextLabel *text;
};
StatusSwitch statusSwitch(bool on, std::function<void(bool)> onChanged, const QString &objectName);
void showStatus(const StatusSwitch &status, bool on);

// Asks the dialog to fit its body's height again. A field that grows (styled
// on show, a banner appearing) tells only the window, so the frame would
// keep the body's first height and scroll what no longer fits.
void refitBody(ErpRecordDialog *dialog);
// Puts the dialog's cancel button at the left end of its footer.
void moveToFooterStart(QPushButton *button);
} // namespace CatalogDialogParts
