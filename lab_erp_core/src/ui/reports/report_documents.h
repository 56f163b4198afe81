#pragma once
// The report's documents written from a button and handed to the system:
// the PDF, the A4 page and the bill. Each finishes when its file is written
// and handed over, so a SingleRun on the button shows the busy ring for all
// of it (a browser print of the PDF can take seconds). Then a notice says
// where the file went; a file that could not be written, or that the system
// would not open, is reported as an alert that names the file's path, so the
// user can open it by hand.
#include "models/patient_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

class ErpStore;
class QWidget;

namespace ReportDocuments {

// Saves the report as PDF (downloads folder) and opens it (never in test mode).
QCoro::Task<> saveAndOpenPdf(QPointer<QWidget> from, ErpStore &store, DiagnosticReportModel report);
// Writes the A4 report page and opens it for printing.
QCoro::Task<> printReportPage(QPointer<QWidget> from, ErpStore &store, DiagnosticReportModel report);
// Writes the bill and opens it for printing.
QCoro::Task<> printBill(QPointer<QWidget> from, ErpStore &store, DiagnosticReportModel report,
                        std::optional<QString> barcode);

// What a printed page says at each end.
struct PageTexts {
  QString notWritten;   // alert text before the reason
  QString refusedTitle; // the alert's title when the system did not take it
  QString savedTo;      // alert text before the path of a page the system refused
  QString opened;       // notice text before the path
};
// Writes a page (`writing` gives its path), hands it to the system for
// printing and says how it went: where it went, or an alert naming the path
// when the system did not take it (no browser registered for .html, or none
// that would start). The report's page and bill, the commission voucher and
// the payout statement all go this way.
QCoro::Task<> printPage(QPointer<QWidget> from, ErpStore &store, QCoro::Task<QString> writing, PageTexts texts);

// Shows `text` as the bottom notice of the window `from` lies in, or of the
// first window below it that has one (a dialog over the shell); false when
// none has.
bool tellWhereItWent(QWidget *from, const QString &text);

} // namespace ReportDocuments
