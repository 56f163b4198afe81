#pragma once
// The doctors page on its ledger tab, against the loopback server: two
// doctors, four commissions (part paid, paid, pending, and "paid" with a
// balance left), a daily and a monthly breakdown and four referred cases.
#include "ui/page_fixture.h"

#include "theme/erp_choice_chip.h"
#include "theme/erp_virtual_rows.h"
#include "ui/doctors/commission_ledger_table.h"
#include "ui/doctors/doctors_ledger_tab.h"
#include "ui/doctors/doctors_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace ledgertest {

inline Json doctorsAnswer() {
  return {{"doctors", Json::array({{{"id", 1},
                                    {"name", "Dr. <b>Asha</b> Rao"},
                                    {"clinic_hospital_name", "Apollo Clinic"},
                                    {"bank_upi_details", "asha.rao@okaxis"},
                                    {"commission_percentage", 20},
                                    {"total_earned", 4000},
                                    {"paid_payout", 2100},
                                    {"pending_payout", 1900}},
                                   {{"id", 2},
                                    {"name", "Dr. Vikram Shah"},
                                    {"commission_type", "fixed_per_test"},
                                    {"fixed_rate_per_test", 75},
                                    {"total_earned", 0}}})}};
}

inline Json commission(qint64 id, double amount, double paid, const char *status, Json extra = Json::object()) {
  Json c = {{"id", id},
            {"referral_doctor_id", 1},
            {"created_at", "2025-03-05T09:30:00Z"},
            {"doctor", {{"name", "Dr. <b>Asha</b> Rao"}, {"clinic_hospital_name", "Apollo Clinic"}}},
            {"patient", {{"name", "Ravi Kumar"}, {"patient_id", "UHID-00912"}}},
            {"report", {{"report_number", QStringLiteral("REP-%1").arg(id).toStdString()}}},
            {"total_bill_amount", amount * 5},
            {"commission_rate", 20},
            {"commission_percentage", 20},
            {"commission_amount", amount},
            {"paid_amount", paid},
            {"status", status}};
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

inline Json monthlySummary(int entries) {
  Json list = Json::array();
  for (int m = 1; m <= entries; ++m) {
    const std::string month = QStringLiteral("2025-%1").arg(m, 2, 10, QLatin1Char('0')).toStdString();
    list.push_back({{"label", QDate(2025, m, 1).toString("MMM yyyy").toStdString()},
                    {"month", month},
                    {"cases_count", m},
                    {"bill_total", 1000 * m},
                    {"commission_total", 200 * m}});
  }
  return list;
}

inline Json commissionsAnswer() {
  return {{"commissions",
           Json::array(
               {commission(70, 1000, 400, "partial",
                           {{"paid_at", "05 Mar 2025 11:20"},
                            {"payment_reference", "UTR-77"},
                            {"payment_history",
                             Json::array({{{"amount", 250}, {"payment_mode", "UPI"}, {"paid_at", "01 Mar 2025"}},
                                          {{"amount", 150}, {"paid_at", "05 Mar 2025"}}})}}),
                commission(71, 1000, 1000, "paid", {{"paid_at", "02 Mar 2025"}}),
                commission(72, 1000, 0, "pending", {{"doctor", Json::object()}}), commission(73, 1000, 700, "paid")})},
          {"daily_summary", Json::array({{{"label", "05 Mar"},
                                          {"date", "2025-03-05"},
                                          {"cases_count", 3},
                                          {"bill_total", 15000},
                                          {"commission_total", 3000}},
                                         {{"label", "04 Mar"},
                                          {"date", "2025-03-04"},
                                          {"cases_count", 1},
                                          {"bill_total", 5000.5},
                                          {"commission_total", 999.5}}})},
          {"monthly_summary", monthlySummary(10)},
          {"referred_cases", Json::array({Json::object(), Json::object(), Json::object(), Json::object()})},
          {"period", {{"label", "All Dates"}}}};
}

} // namespace ledgertest

class LedgerFixture : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    server.on("GET", "/api/v1/doctors", TestServer::json(200, ledgertest::doctorsAnswer()));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, ledgertest::commissionsAnswer()));
  }

  // The page on its ledger tab once both lists are drawn; the opening load's
  // requests are forgotten.
  DoctorsScreen &openLedger(QSize size = kWindowSize) {
    DoctorsScreen &page = showPage(new DoctorsScreen(*store), size);
    EXPECT_TRUE(testenv::waitUntil([&] { return table()->count() == 4; }));
    page.setTab(QStringLiteral("commissions"));
    settle();
    server.clearRequests();
    return page;
  }
  // Scrolls the page so the tabs' card is at the top (for screenshots).
  void scrollToCard() {
    auto *scroll = find<QScrollArea>("doctorsScroll");
    scroll->verticalScrollBar()->setValue(find<QWidget>("doctorsCard")->y() - 8);
    settle();
  }
  CommissionLedgerTable *table() const { return find<CommissionLedgerTable>("commissionTable"); }
  // The row widget of a commission, the page scrolled to it first when it
  // is out of view (rows out of view have no widget).
  QWidget *row(qint64 id) const {
    if (QWidget *r = table()->rowOf(id)) return r;
    for (qsizetype i = 0; i < table()->count(); ++i) {
      if (table()->rowAt(i).id != id) continue;
      auto *scroll = find<QScrollArea>("doctorsScroll");
      ErpVirtualRows *body = table()->body();
      const QPoint at = body->mapTo(scroll->widget(), QPoint(0, int(i) * body->rowHeight()));
      scroll->ensureVisible(at.x(), at.y() + body->rowHeight(), 0, 2 * body->rowHeight());
      settle();
      return table()->rowOf(id);
    }
    return nullptr;
  }
  // The part of a commission's row that shows under `name`, or null: a row
  // widget is reused for other commissions, so what a row has no use for
  // is hidden, not gone.
  template <typename T = QLabel> T *inRow(qint64 id, const char *name) const {
    QWidget *r = row(id);
    if (!r) return nullptr;
    for (T *w : r->findChildren<T *>(QString::fromUtf8(name)))
      if (w->isVisibleTo(r)) return w;
    return nullptr;
  }

  // The decoded query of each request to `path` since the last clear, as
  // "key=value&key=value".
  QStringList queries(const std::string &path) const {
    QStringList out;
    for (const TestServer::Request &r : server.requests("GET", "/api/v1" + path)) {
      QStringList pairs;
      for (const auto &[k, v] : r.query) pairs << QString::fromStdString(k + "=" + v);
      out << pairs.join('&');
    }
    return out;
  }
  // Waits for `count` ledger loads (the commissions request ends each).
  bool waitForLoads(std::size_t count) {
    const bool ok =
        testenv::waitUntil([&] { return server.requests("GET", "/api/v1/doctors/commissions").size() >= count; });
    settle();
    return ok;
  }
};
