// Renders the test entry page, empty and filled, at the two desktop sizes
// and on a narrow window (the tests and the bill under the form) into
// build/screenshots/ for a look by eye.
#include "test_entry_fixture.h"
#include "support/catalog_builders.h"
#include "ui/entry/entry_billing_panel.h"
#include <QLayout>

TEST_F(TestEntryFixture, Screenshots) {
  ErpStoreTestAccess::setTests(*store,
                               {catalogbuild::test(1, "CBC", "Complete Blood Count", "Haematology", 350),
                                catalogbuild::test(2, "ESR", "Erythrocyte Sedimentation Rate", "Haematology", 120),
                                catalogbuild::test(3, "LFT", "Liver Function Test", "Biochemistry", 650),
                                catalogbuild::test(4, "KFT", "Kidney Function Test", "Biochemistry", 600),
                                catalogbuild::test(5, "TSH", "Thyroid Stimulating Hormone", "Hormones", 400.5),
                                catalogbuild::test(6, "HBA1C", "Glycated Haemoglobin", "Biochemistry", 550)});
  BranchModel main, east;
  main.id = 1;
  main.name = QStringLiteral("Main Branch");
  east.id = 2;
  east.name = QStringLiteral("East Centre");
  ErpStoreTestAccess::setBranches(*store, {main, east});
  PatientModel asha;
  asha.id = 42;
  asha.patientId = QStringLiteral("QOR-P00042");
  asha.title = QStringLiteral("Mrs.");
  asha.name = QStringLiteral("Asha Rao");
  asha.phone = QStringLiteral("9876543210");
  asha.ageYears = 34;
  asha.gender = QStringLiteral("Female");
  asha.area = QStringLiteral("Indiranagar");
  asha.address = QStringLiteral("12 MG Road, Bengaluru");
  for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(860, 700)}) {
    const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    open(std::nullopt, size);
    // Beside the form from 900 px; under it, in the form's own scroll, below.
    EXPECT_EQ(find(QStringLiteral("testEntryContent"))->isAncestorOf(page->findChild<TestEntryBillingPanel *>()),
              size.width() < 900)
        << tag.toStdString();
    EXPECT_EQ(find(QStringLiteral("testEntryContent"))->isAncestorOf(find(QStringLiteral("entrySave"))),
              size.width() < 900)
        << tag.toStdString();
    saveScreenshot(*page, QStringLiteral("test_entry_empty_") + tag);
    saveScreenshot(*find(QStringLiteral("testEntryContent")), QStringLiteral("test_entry_empty_full_") + tag);
    page.reset();

    open(asha, size);
    auto *panel = page->findChild<TestEntryBillingPanel *>();
    panel->clickLine(1, false);
    panel->clickLine(4, false);
    panel->clickLine(8, false);
    click(QStringLiteral("entryQuickDiscount5"));
    click(QStringLiteral("entryRoundOffAuto"));
    type(QStringLiteral("entryPaid"), QStringLiteral(""));
    edit(QStringLiteral("entryPaid"))->selectAll();
    type(QStringLiteral("entryPaid"), QStringLiteral("1000"));
    type(QStringLiteral("entryCollectedBy"), QStringLiteral(" (Ravi)"));
    QApplication::processEvents();
    // The form is as tall as its lines need at its width (a scroll area
    // sized for the width without its scroll bar squeezes the form).
    QWidget *content = find(QStringLiteral("testEntryContent"));
    EXPECT_GE(content->height(), content->layout()->heightForWidth(content->width())) << tag.toStdString();
    // The bill, its chips wrapped to a second row, is as tall as its lines
    // need at its width once its layout has settled (a shot taken before
    // that showed the boxes at its foot squeezed, which no one ever sees).
    EXPECT_TRUE(testenv::waitUntil([&] { return panel->height() >= panel->heightForWidth(panel->width()); }))
        << tag.toStdString() << ": " << panel->height() << " < " << panel->heightForWidth(panel->width());
    saveScreenshot(*page, QStringLiteral("test_entry_filled_") + tag);
    saveScreenshot(*find(QStringLiteral("testEntryContent")), QStringLiteral("test_entry_filled_full_") + tag);
    saveScreenshot(*panel, QStringLiteral("test_entry_billing_") + tag);
    page.reset();
  }
}
