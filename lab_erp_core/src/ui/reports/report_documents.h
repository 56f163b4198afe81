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

// Shows `text` as the bottom notice of the window `from` lies in, or of the
// first window below it that has one (a dialog over the shell); false when
// none has.
bool tellWhereItWent(QWidget *from, const QString &text);

} // namespace ReportDocuments
