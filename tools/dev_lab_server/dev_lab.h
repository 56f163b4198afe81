#pragma once
// A demo lab that answers the desktop program's API requests.
// Development tool only: one seeded lab, plain-text demo passwords, and at
// most a state file (setStateFile) so that a stopped server comes back with
// the same lab. Independent of the HTTP layer so it can be driven directly.
#include "models/json.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace devlab {

struct Request {
  std::string method;
  std::string path; // under /api/v1, e.g. "/reports/3/payment"
  std::vector<std::pair<std::string, std::string>> query;
  std::string authorization; // the Authorization header, "" when absent
  std::string labId;         // the X-Lab-Id header, "" when absent
  std::string requestKey;    // the Idempotency-Key header, "" when absent
  Json body;                 // object (empty when absent or not JSON)

  std::string param(const std::string &name) const;
};

struct Answer {
  int status = 200;
  Json body = Json::object();
};

inline constexpr const char *kDemoEmail = "admin@demo.lab";
inline constexpr const char *kDemoPassword = "demo1234";

class DevLab {
public:
  DevLab(); // seeds the demo lab

  // Thread-safe: one request at a time touches the state. A change sent
  // again with the Idempotency-Key of one already applied is answered with
  // that first answer and changes nothing.
  Answer handle(const Request &r);

  // Keeps the lab in `path`: loads it from there when the file exists, then
  // rewrites it (a temporary file renamed over it) after every request that
  // may have changed something. An error text when the file cannot be read
  // or is no saved lab; nothing is loaded then.
  std::optional<std::string> setStateFile(const std::string &path);
  // Everything a restart needs: records, counters, sign-in tokens and the
  // remembered answers by Idempotency-Key (with the request that applied
  // the change and how often the key came).
  Json state() const;
  // Waits for the request being handled, then lets no other one in while the
  // returned lock lives (the program ends holding it).
  std::unique_lock<std::mutex> holdChanges() { return std::unique_lock(m_mutex); }

private:
  template <typename Lab> static auto recordLists(Lab &lab);
  Json stateLocked() const;
  bool loadState(const Json &state);
  void saveState() const;

  Answer route(const Request &r, const std::vector<std::string> &seg);

  // sign-in
  Answer login(const Request &r);
  bool authorised(const Request &r) const;

  // views
  Json bootstrap() const;
  Json dashboard() const;
  Json labOverview() const;
  Json reportsPage(const Request &r) const;
  Json commissionsAnswer(const Request &r) const;
  Json transactionsAnswer(const Request &r) const;
  Json financeSummary() const;
  Json staffStats() const;

  // changes
  Answer savePatient(const Json &form, qint64 id);
  Answer testEntry(const Json &entry);
  Answer createReport(const Json &body);
  Answer saveResults(qint64 reportId, const Json &body);
  Answer recordPayment(qint64 reportId, const Json &body);
  Answer addTests(qint64 reportId, const Json &body);
  Answer removeItem(qint64 reportId, qint64 itemId);
  Answer saveDoctor(const Json &form, qint64 id);
  Answer disburseDoctor(qint64 doctorId, const Json &body);
  Answer disburseCommission(qint64 commissionId, const Json &body);

  // helpers
  Json *find(std::vector<Json> &list, qint64 id);
  const Json *find(const std::vector<Json> &list, qint64 id) const;
  Json makeReport(const Json &patient, const std::vector<qint64> &testIds, const Json &entry);
  // The result lines of one ordered test: one line, or a panel's parameters.
  void appendTestLines(Json &items, qint64 reportId, const Json &test);
  Json normalisedReport(const Json &report) const;
  void refreshReportMoney(Json &report) const;
  void refreshDoctorTotals();
  void addCommission(const Json &report);
  void applyPayout(Json &commission, double part, const Json &body);
  Json transactionRow(const Json &commission, double amount, const Json &body) const;
  std::string nextReportNumber();
  std::string nextUhid();

  // Applied changes by their key, oldest first; the oldest are forgotten
  // past kRememberedKeys.
  static constexpr std::size_t kRememberedKeys = 10000;
  std::map<std::string, Answer> m_answeredKeys;
  std::deque<std::string> m_keyOrder;
  // How often each remembered key arrived: more than once means a change was
  // sent again (and answered from memory).
  std::map<std::string, int> m_keyHits;
  std::map<std::string, std::string> m_keyRequests; // "POST /test-entry"
  std::string m_stateFile;

  mutable std::mutex m_mutex;
  std::set<std::string> m_tokens;
  Json m_user;
  Json m_lab;
  std::vector<Json> m_branches, m_tests, m_categories, m_patients, m_reports, m_doctors, m_commissions, m_transactions,
      m_samples, m_inventory, m_stockLogs, m_expenses, m_incomes, m_staff;
  qint64 m_nextId = 1000;
  int m_reportSeq = 0;
  int m_patientSeq = 0;
  int m_tokenSeq = 0;
};

} // namespace devlab
