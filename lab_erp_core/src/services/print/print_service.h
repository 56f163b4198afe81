#pragma once
// DesktopPrintService: every printed or exported document and every hand-off
// of files and URLs to the operating system. Static members only; the class
// keeps no state except the print-asset cache folder on disk. Definitions are
// split by domain across services/print/*.cpp.
#include "models/json.h"
#include "models/session.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <stdexcept>

struct DiagnosticReportModel;
struct DiagnosticReportItemModel;
struct TestCatalogItem;
struct ReferralDoctorModel;
struct DoctorCommissionModel;
struct DoctorTransactionData;
struct PdfEmbeddedImage;

// A document folder or file that could not be created or written.
class FileSystemError : public std::runtime_error {
public:
  FileSystemError(const QString &message, const QString &path)
      : std::runtime_error(message.toStdString()), m_path(path) {}
  const QString &path() const { return m_path; }

private:
  QString m_path;
};

// Absolute image URL -> file: URI of its copy in the print-asset cache.
using PrintAssetMap = QHash<QString, QString>;

class DesktopPrintService {
public:
  DesktopPrintService() = delete;

  // The environment variable whose presence marks an automated test run.
  static constexpr const char *kTestRunVariable = "QOR_LAB_ERP_TEST_RUN";
  static constexpr std::chrono::milliseconds kPrintAssetTimeout{1200};
  static constexpr std::chrono::milliseconds kWarmAssetTimeout{4000};
  static constexpr std::chrono::milliseconds kClipboardTimeout{5000};

  // ---- Folders, print assets and hand-off (print_folders_assets.cpp) ----

  // True when the process environment holds the test-run variable.
  static bool isTestMode();

  // Absolute URL (or data: URL, or a relative one when the base is empty)
  // of a letterhead/logo/signature image; none when neither is given.
  static std::optional<QString> resolveAssetUrl(const std::optional<QString> &primaryUrl,
                                                const std::optional<QString> &settingsPath, const QString &apiBaseUrl);

  // Copies the lab's print images into the asset cache (plain GETs without
  // API headers, all at once, under one overall deadline) and maps each URL
  // whose copy exists to its file: URI. Never fails.
  static QCoro::Task<PrintAssetMap> resolvePrintAssetCache(LabInfo lab, QString apiBaseUrl,
                                                           std::chrono::milliseconds fetchTimeout = kPrintAssetTimeout);
  // The same with the longer warm-up limit; the map is discarded.
  static QCoro::Task<> warmPrintAssets(LabInfo lab, QString apiBaseUrl);

  // Opens a file or URL with the default program. Never fails.
  static QCoro::Task<> openTarget(QString target);
  // The same, answering false when the system did not take it (no program
  // to open it, or none that would start).
  static QCoro::Task<bool> openTargetChecked(QString target);
  // Selects the file in the file manager (nothing in test mode). Never fails.
  static QCoro::Task<> revealInExplorer(QString path);
  // Puts the file on the clipboard as a file; false in test mode, for a
  // missing file, on the time limit or any error.
  static QCoro::Task<bool> copyFileToClipboard(QString path);

  // HTML escaping of every generated page: & < > " become entities.
  static QString esc(const std::optional<QString> &text);
  // The cached copy of `url` when the map has one, else the URL itself.
  static std::optional<QString> cachedOrUrl(const std::optional<QString> &url, const PrintAssetMap &assets);

  // Report number with everything but A-Z a-z 0-9 _ - replaced by "_".
  static QString safeFileToken(const QString &reportNumber);

  // ---- Result rules and Widal table (result_rules.cpp) ----

  // "low", "high" or "normal".
  static QString classifyResultStatus(const std::optional<QString> &resultValue,
                                      const std::optional<QString> &referenceRange, bool isAbnormal);
  // "Borderline", "Low" or "High".
  static QString abnormalBadgeLabel(const DiagnosticReportItemModel &item);
  static QString resolveEffectiveInterpretation(const DiagnosticReportModel &report,
                                                const QList<TestCatalogItem> &catalog);
  static QString cleanClinicalNotes(const std::optional<QString> &notes);

  // ---- Report page (print_report_page.cpp) ----

  static QCoro::Task<QString> generateAndOpenReportHtml(QString apiBaseUrl, QList<TestCatalogItem> catalog,
                                                        QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                        DiagnosticReportModel report);
  // The same page written as Reports/Report_<safe number>.html and not
  // opened, for a caller that wants to know whether the system took it.
  // Returns the file's path; folder and write errors throw FileSystemError.
  static QCoro::Task<QString> writeReportHtml(QString apiBaseUrl, QList<TestCatalogItem> catalog,
                                              QList<ReferralDoctorModel> doctors, LabInfo lab,
                                              DiagnosticReportModel report);
  static QString buildReportHtml(const QString &apiBaseUrl, const PrintAssetMap &assets,
                                 const QList<TestCatalogItem> &catalog, const QList<ReferralDoctorModel> &doctors,
                                 const LabInfo &lab, const DiagnosticReportModel &report);
  static QString formatReferredBy(const std::optional<QString> &referredBy, const QList<ReferralDoctorModel> &doctors,
                                  const std::optional<QString> &formattedReferredBy);
  // "hh:mm a dd MMM, yyyy" in local time; blank gives now; unparsable text
  // comes back trimmed.
  static QString formatDisplayDateTime(const std::optional<QString> &text);

  // ---- Bill page (print_bill_page.cpp) ----

  static QCoro::Task<QString> generateAndOpenBillHtml(std::optional<QString> barcodeOverride, QString apiBaseUrl,
                                                      QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                      DiagnosticReportModel report);
  // The same bill written as Bills/Bill_<safe number>.html and not opened.
  static QCoro::Task<QString> writeBillHtml(std::optional<QString> barcodeOverride, QString apiBaseUrl,
                                            QList<ReferralDoctorModel> doctors, LabInfo lab,
                                            DiagnosticReportModel report);
  static QString buildBillHtml(const std::optional<QString> &barcodeOverride, const QString &apiBaseUrl,
                               const PrintAssetMap &assets, const QList<ReferralDoctorModel> &doctors,
                               const LabInfo &lab, const DiagnosticReportModel &report);
  // "dd-MMM-yyyy hh:mm a" in local time; blank gives now.
  static QString formatBillDateTime(const std::optional<QString> &text);

  // ======== PDF export, vouchers, statements and CSV exports ========
  // (print_pdf_export.cpp, print_vouchers.cpp, print_csv_exports.cpp)
  // Declarations of that domain go in this block.

  // Time limits of the report PDF export; tests shorten them.
  struct PdfExportLimits {
    std::chrono::milliseconds browserAttempt{12000}; // each of the two browser runs
    std::chrono::milliseconds assetFetch{5000};      // print-asset cache, per image
    std::chrono::milliseconds imageFetch{4000};      // letterhead images of the own writer
  };
  static PdfExportLimits &pdfExportLimits();

  // Saves the report as "Report_<safe number>.pdf" in the downloads folder
  // (printed by a headless browser, else drawn by ReportPdf), copies it into
  // Reports when that is another folder and opens it when asked (never in
  // test mode). Returns the file's path; folder and write errors throw
  // FileSystemError.
  static QCoro::Task<QString> downloadReportPdf(QString apiBaseUrl, QList<TestCatalogItem> tests,
                                                QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                DiagnosticReportModel report, bool openAfterSave = false);

  // Commission settlement voucher: Vouchers/Commission_Voucher_<id>.html.
  static QCoro::Task<QString> generateAndOpenCommissionVoucherHtml(DoctorCommissionModel commission,
                                                                   LabSession session);
  // The same two pages written but not opened, for a caller that hands them
  // over itself and says whether the system took them. Folder and write
  // errors throw FileSystemError.
  static QCoro::Task<QString> writeCommissionVoucherHtml(DoctorCommissionModel commission, LabSession session);
  static QCoro::Task<QString> writeDoctorTransactionHistoryHtml(DoctorTransactionData history, LabSession session);
  static QString buildCommissionVoucherHtml(const DoctorCommissionModel &commission, const LabSession &session);
  // Payout statement: Transactions/Commission_Transactions_<yyyyMMdd_HHmmss>.html.
  static QCoro::Task<QString> generateAndOpenDoctorTransactionHistoryHtml(DoctorTransactionData history,
                                                                          LabSession session);
  static QString buildDoctorTransactionHistoryHtml(const DoctorTransactionData &history, const LabSession &session);

  // Exports/Reports_<yyyyMMdd_HHmmss>.csv; not opened.
  static QCoro::Task<QString> exportReportsCsv(QList<DiagnosticReportModel> reports);
  // Exports/doctor-commissions-<yyyyMMdd_HHmmss>.csv, then opened.
  static QCoro::Task<QString> exportDoctorLedgerCsv(QList<DoctorCommissionModel> commissions);

  // ======== end of PDF export, vouchers, statements and CSV exports ========

private:
  friend struct DesktopPrintServiceTestAccess;
  // The blocks of the report and bill pages read the setting readers below.
  friend struct ReportPageBlocks;
  friend struct BillPageBlocks;

  // ---- print_pdf_export.cpp ----
  // True when a browser wrote a PDF of more than 1024 bytes to outputPath.
  static QCoro::Task<bool> tryChromiumHtmlToPdf(QString html, QString outputPath, QString tag);
  static std::optional<QString> findChromiumExecutable();
  // A letterhead image (file: URI or http(s) URL) as RGB on white, zlib-packed.
  static QCoro::Task<std::optional<PdfEmbeddedImage>> decodeAssetForPdf(std::optional<QString> source);

  // ---- print_folders_assets.cpp ----
  // <documents>/Qor_Lab_ERP/<subfolder>, created when missing: documents is
  // %USERPROFILE%\Documents, else the user's documents folder (Linux), else
  // the current folder's Documents (Windows without a profile). Throws
  // FileSystemError.
  static QCoro::Task<QString> exportDir(QString subfolder);
  // The folder for report PDFs. Throws FileSystemError.
  static QCoro::Task<QString> downloadsDir();
  // Writes `bytes` to `path`, replacing it, and flushes. Throws FileSystemError.
  static void writeFileFlushed(const QString &path, const QByteArray &bytes);
  // Cache file name of an image URL: SHA-1 hex + extension (".img" fallback).
  static QString assetCacheFileName(const QString &url);

  // ---- result_rules.cpp ----
  static bool isWidalItem(const DiagnosticReportItemModel &item);
  static QString buildWidalSectionHtml(const QList<DiagnosticReportItemModel> &widalItems);
  static int widalDilutionNum(const QString &titre);

  // ---- print_report_page.cpp (the bill page shares the readers) ----
  static qint64 settingInt(const Json &settings, std::string_view key, qint64 fallback);
  static bool settingBool(const Json &settings, std::string_view key, bool fallback);
  static std::optional<QString> settingText(const Json &settings, std::string_view key);
  static QString resolveHeaderMode(const Json &settings, const std::optional<QString> &imageUrl);
  static QString resolveFooterMode(const Json &settings, const std::optional<QString> &imageUrl);
  static QString buildCustomReportHeaderHtml(const LabInfo &lab, const std::optional<QString> &logoUrl);
  static QString buildSignatoriesHtml(const DiagnosticReportModel &report, const Json &settings,
                                      const QString &apiBaseUrl, const PrintAssetMap &assets);
  static QString stripDrPrefix(const QString &text);

  // ---- print_bill_page.cpp ----
  static QString fmtMoney(double amount);
};
