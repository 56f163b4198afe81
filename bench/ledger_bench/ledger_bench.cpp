// Times the Referral Doctors page's commission ledger over a busy lab's year:
// 10,000 commissions over 200 doctors (or the count given).
//
//   page opens    the page built and shown on its directory tab, until the
//                 doctors' first row is painted (the ledger is not built)
//   tab shown     the ledger tab chosen, until its first commission row is
//                 painted
//   payout        one commission paid as the store's payout leaves it (its
//                 amounts replaced in the cached list), the notification, the
//                 refresh in place and the repaint
//   memory        the process's resident memory before the page and after
//                 the ledger was shown
//
// The store's client points at a closed local port, so the loads the page
// starts end at once without reaching any server.
//
//   QT_QPA_PLATFORM=offscreen build/bench/ledger_bench/ledger_bench [runs] [commissions]
#include "bench_support.h"
#include "services/api_client.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_theme.h"
#include "ui/doctors/commission_ledger_table.h"
#include "ui/doctors/doctors_ledger_tab.h"
#include "ui/doctors/doctors_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::ms;
using bench::report;

QList<ReferralDoctorModel> doctors(int count) {
  QList<ReferralDoctorModel> out;
  for (int d = 0; d < count; ++d) {
    ReferralDoctorModel doc;
    doc.id = d + 1;
    doc.name = QStringLiteral("Dr. Doctor %1").arg(d + 1);
    doc.clinicHospitalName = QStringLiteral("Clinic %1").arg(d % 37);
    doc.commissionPercentage = 10;
    out.append(doc);
  }
  return out;
}

QList<DoctorCommissionModel> commissions(int count, int doctorCount) {
  QList<DoctorCommissionModel> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    DoctorCommissionModel c;
    c.id = i + 1;
    c.referralDoctorId = i % doctorCount + 1;
    c.doctorName = QStringLiteral("Dr. Doctor %1").arg(i % doctorCount + 1);
    c.doctorClinicHospitalName = QStringLiteral("Clinic %1").arg(i % 37);
    c.patientName = QStringLiteral("Patient %1").arg(i + 1);
    c.patientCode = QStringLiteral("QOR-P%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    c.diagnosticReportId = i + 1;
    c.reportNumber = QStringLiteral("QOR-261216-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
    c.totalBillAmount = 1200;
    c.commissionRate = 10;
    c.commissionPercentage = 10;
    c.commissionAmount = 120;
    c.paidAmount = i % 3 == 0 ? 120 : i % 3 == 1 ? 60 : 0;
    c.status = i % 3 == 0 ? QStringLiteral("paid") : i % 3 == 1 ? QStringLiteral("partial") : QStringLiteral("pending");
    c.createdAt = QStringLiteral("2026-%1-%2T10:15:00")
                      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                      .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    if (c.paidAmount > 0) {
      c.paidAt = QStringLiteral("2026-12-01T11:20:00");
      c.paymentReference = QStringLiteral("UTR-%1").arg(i);
    }
    out.append(c);
  }
  return out;
}

QWidget *firstCommissionRow(QWidget *page) {
  if (!page) return nullptr;
  for (QWidget *row : page->findChildren<QWidget *>(QStringLiteral("commissionRow")))
    if (row->isVisible() && !row->visibleRegion().isEmpty()) return row;
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  ErpTheme::build().apply(app);
  const bench::Args arg = bench::args(argc, argv, 5, 10000);
  const bench::ScratchProfile profile;

  ErpStore store;
  store.api().configure(QStringLiteral("http://127.0.0.1:9"));
  ErpStoreBenchAccess::setSession(store, bench::offlineSession());
  ErpStoreBenchAccess::setDoctors(store, doctors(200));
  ErpStoreBenchAccess::setCommissions(store, commissions(arg.size, 200));
  std::printf("cached commissions: %lld over %lld doctors\n", (long long)store.commissions().size(),
              (long long)store.doctors().size());
  bench::printLoad();

  std::vector<double> opened, shown, payouts, memory;
  for (int run = 0; run < arg.runs; ++run) {
    QApplication::processEvents();
    const double before = bench::statusMb("VmRSS:");
    QWidget window;
    window.resize(1366, 768);
    window.show();
    QElapsedTimer t;
    t.start();
    auto *page = new DoctorsScreen(store, &window);
    page->resize(window.size());
    page->show();
    bench::untilFirstRowPainted(page, bench::virtualRow("doctorRows"));
    opened.push_back(ms(t));
    // Let the start-up loads end (connection refused).
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    t.restart();
    page->setTab(QStringLiteral("commissions"));
    const bool painted = bench::untilFirstRowPainted(page, firstCommissionRow);
    shown.push_back(ms(t));
    if (!painted) std::printf("  (no commission row was painted)\n");
    std::printf("  run %d: page opened %.1f ms, tab shown %.1f ms\n", run + 1, opened.back(), shown.back());
    std::fflush(stdout);
    memory.push_back(bench::statusMb("VmRSS:") - before);

    for (int p = 0; p < 5; ++p) {
      QList<DoctorCommissionModel> &list = ErpStoreBenchAccess::commissions(store);
      const int at = (p * 3 + 1) % int(list.size()); // a part-paid one near the top
      t.restart();
      DoctorCommissionModel c = list.at(at);
      c.paidAmount = c.commissionAmount;
      c.status = QStringLiteral("paid");
      list.replace(at, c);
      ErpStoreBenchAccess::notify(store);
      QCoreApplication::processEvents();
      window.repaint();
      payouts.push_back(ms(t));
    }
    delete page;
    QCoreApplication::processEvents();
    ErpStoreBenchAccess::setCommissions(store, commissions(arg.size, 200));
  }
  report("page opens on the directory, row painted", opened, 200);
  report("ledger tab shown, first row painted", shown, 200);
  report("payout: refresh in place and repaint", payouts, 50);
  // The first run's: later pages reuse memory the first one gave back.
  std::printf("%-44s first   %7.1f MB   (target < 50 MB: %s)\n", "memory of the page with the ledger shown",
              memory.front(), memory.front() < 50 ? "met" : "MISSED");
  return 0;
}
