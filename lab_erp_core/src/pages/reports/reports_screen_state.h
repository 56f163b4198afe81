#pragma once
// ReportsScreenState: the one state of the Reports page, shared by the
// directory, its rows, the findings editor, the preview and the create-report
// dialog. It holds the filters, the page asked for, the editor's typed values
// and the loading flag; it keeps no copy of the report list: every directory
// build reads the store afresh.
//
// Widgets show it and report the user's edits through the filter methods
// below; each of those changes the state at once (changed() fires, so the
// page redraws from the local filter) and then asks the server for a fresh
// page without waiting.
#include "models/patient_records.h"
#include "pages/reports/reports_directory.h"
#include "pages/reports/reports_list_index.h"
#include "services/store/store_queries.h"

#include <QCoro/QCoroTask>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class ErpStore;

// The page's own timing; tests shorten it.
struct ReportsScreenLimits {
  std::chrono::milliseconds searchDebounce{280};
  // A list that brings more records than this the index does not hold yet
  // (a whole list arriving) is indexed on a worker while the page goes on
  // with the index it has; a smaller change is indexed at once.
  qsizetype indexAtOnceUpTo = 4096;
};

class ReportsScreenState : public QObject {
  Q_OBJECT
public:
  static constexpr int kPageSize = 15;

  // `derived` is the one kept beside `store` (the shell's).
  ReportsScreenState(ErpStore &store, DerivedLists &derived, ReportsScreenLimits limits = {},
                     QObject *parent = nullptr);
  ~ReportsScreenState() override;

  // Whether the page is still on screen; steps that end after a wait (the end
  // of a reload, the export notice) are skipped when it is not. The page sets
  // it once; without it the state counts as shown until dispose().
  void setShownCheck(std::function<bool()> isShown) { m_isShown = std::move(isShown); }
  bool isShown() const;
  // Cancels the pending search reload; nothing of the state is shown again.
  void dispose();

  // ---- Fields, in the order the page declares them -------------------------
  QString searchText; // the directory search box, as typed
  QString statusTab = QStringLiteral("all");
  QString dateFilter = QStringLiteral("all");
  QString paymentFilter = QStringLiteral("all");
  QString doctorFilter = QStringLiteral("all");    // "all", "Self" or a doctor's name
  int page = 1;                                    // the directory page asked for
  std::optional<DiagnosticReportModel> openReport; // none shows the directory
  bool loading = false;                            // a reload is running
  // The pending search reload: one restartable single-shot timer.
  bool searchDebouncePending() const { return m_searchDebounce.isActive(); }

  // ---- Reload ----------------------------------------------------------------
  // Asks the store for `pageToFetch` (or `page`) with the current filters and,
  // when asked or while no doctors are cached, for the settings and doctors.
  // `page` itself is not changed. Reloads are not serialised: the first to
  // finish clears `loading`. A failing fetch still clears it and then reaches
  // the awaiter, after every fetch has ended.
  QCoro::Task<> reloadFromServer(bool includeLookups = false, std::optional<int> pageToFetch = std::nullopt);
  // The query reloadFromServer sends for `pageToFetch`.
  ErpReportsQuery query(int pageToFetch) const;

  // ---- Filter controls ---------------------------------------------------------
  void selectStatusTab(const QString &key);
  void selectDateFilter(const QString &value);
  void selectPaymentFilter(const QString &value);
  void selectDoctorFilter(const QString &value);
  // A keystroke in the search box: page 1, and one reload 280 ms after the
  // last keystroke.
  void editSearch(const QString &text);
  // Enter in the search box: the pending reload is dropped, page 1 at once.
  void submitSearch();
  // The "Filter" button.
  void applyFilters();
  // The clear button: search, date, payment and doctor back to all; the
  // status pill stays.
  void clearFilters();
  // Previous / Next, from the page the directory shows.
  void previousPage();
  void nextPage();

  // ---- The directory ----------------------------------------------------------
  // Counts, pills, selector values, the filtered list and the current page,
  // worked out from the store's lists as they are now. While the index of a
  // reports list that arrived whole is made on a worker, the directory is
  // that of the list the page has an index of; once the new index is made,
  // changed() fires and the next directory is the new list's.
  ReportsDirectory directory() const;
  // One report against the date and doctor filters.
  bool matchesDateFilter(const DiagnosticReportModel &report) const;
  bool matchesDoctorFilter(const DiagnosticReportModel &report) const;
  // All five tests of the local filter.
  bool matchesFilters(const DiagnosticReportModel &report) const;
  // The currency of the signed-in lab, "₹" without one.
  QString currencySymbol() const;

  // The trimmed ISO-8601 text as a date-time; none for absent, blank or
  // unreadable text. "2026-12-15 09:30:00" (blank for "T") and date-only
  // texts are read too.
  static std::optional<QDateTime> parseIso(const std::optional<QString> &text);
  // "dd MMM yyyy, hh:mm AM" (or "dd MMM, hh:mm AM" with shortYear) in local
  // time; unreadable text comes back as it is, absent text as "-".
  static QString formatDateTime(const std::optional<QString> &text, bool shortYear = false);
  // The barcode the bill prints: the report's own, else the first non-blank
  // barcode of a cached sample of that report, else none.
  std::optional<QString> resolveReportBarcode(const DiagnosticReportModel &report) const;

  // ---- Findings editor hand-over --------------------------------------------
  // Opens a report in the findings editor (or a newer copy of the open one).
  // The typed values live in the editor's own state; here only the report
  // is taken. changed() fires unless `notify` is false.
  void openFindingsEditor(const DiagnosticReportModel &report, bool notify = true);
  // Back to the directory.
  void closeFindingsEditor();

  const ErpStore &store() const { return m_store; }
  ErpStore &store() { return m_store; }

signals:
  // The state changed; the page redraws (coalesced by the page).
  void changed();

private:
  // Sets `page` to 1, redraws and reloads page 1 without waiting.
  void restartFromFirstPage();
  void goToPage(int target);
  void startReload(std::optional<int> pageToFetch);
  struct DateBounds;
  DateBounds dateBounds() const;

  ErpStore &m_store;
  ReportsScreenLimits m_limits;
  QTimer m_searchDebounce;
  std::function<bool()> m_isShown;
  bool m_disposed = false;
  // Dates and search texts of the store's list as it is now.
  mutable ReportsListIndex m_index;
  // The last search text's matches (positions in that list), which a longer
  // text of the same list searches within.
  struct Searched {
    RecordList<DiagnosticReportModel> reports;
    QString needle;
    std::vector<int> matches;
  };
  mutable Searched m_searched;
  // The list read from the records themselves while its first index is made,
  // and its counts (for the day that starts at `dayStart`), so the redraws
  // until then count them once.
  struct RecordCounts {
    RecordList<DiagnosticReportModel> reports;
    qint64 dayStart = 0;
    ReportsListIndex::Counts counts;
    qint64 fromDay = 0;
  };
  mutable RecordCounts m_recordCounts;
  // The index being made for the store's list, while the page shows an older one.
  mutable QFutureWatcher<void> m_indexBuild;
};
