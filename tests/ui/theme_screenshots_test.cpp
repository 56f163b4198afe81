// Renders each shared component into build/screenshots/ for a visual check,
// and checks each shot for what a user would notice at once (the layout
// checks of the test support): a control cut off by the window's edge or its
// parent's, two controls of one layout drawn over each other, a caption cut
// short although the shot leaves room for it, a needless scroll bar.
#include "support/layout_checks.h"
#include "support/test_env.h"
#include "ui/theme_fixture.h"

#include "config/windows_profile.h"
#include "theme/erp_card.h"
#include "theme/erp_data_table_scroll.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_icons.h"
#include "theme/erp_labeled_field.h"
#include "theme/erp_text_field.h"
#include "theme/erp_whatsapp_icon.h"
#include "theme/status_pill.h"
#include "theme/web_blue_card.h"
#include "theme/web_kpi_cards.h"
#include "theme/web_outline_card.h"
#include "theme/web_page_header.h"
#include "theme/web_responsive_grid.h"
#include "theme/web_square_action_button.h"
#include "theme/web_tab_strip.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QStyleOptionFrame>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// mkpath() also succeeds when the directory is already there, so each shot can call this again.
// Its result is dropped here: a directory that could not be made shows up as the failed img.save()
// in save().
QString shotDir() {
  QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  return dir;
}

// render() comes first because it resizes, shows and lays out the widget, and layoutFaults() then
// looks at that settled state. A failed ASSERT_TRUE leaves only this function, so the test goes on
// with its next shot. Comparing with an empty list makes a failure print the faults found.
void save(QWidget &w, const QString &name, QSize size) {
  QImage img = themetest::render(w, size);
  ASSERT_TRUE(img.save(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
  EXPECT_EQ(testenv::layoutFaults(w), QStringList()) << name.toStdString();
}

// The button has no parent yet, so the caller must hand it on to a component or a layout.
QPushButton *button(const QString &text, ErpButtonKind kind, ErpGlyph glyph) {
  auto *b = new QPushButton(ErpIcons::glyph(glyph), text);
  ErpTheme::setButtonKind(b, kind);
  return b;
}

// A page-like surface to hold components.
struct Page {
  // root must stay declared before layout: members are built in this order, and the layout is
  // installed on root while it is constructed. root then owns the layout and the widgets added to
  // it, so the bare pointer needs no delete.
  QWidget root;
  QVBoxLayout *layout;
  Page() : layout(new QVBoxLayout(&root)) {
    root.setAutoFillBackground(true);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
  }
};

// Each block builds its own Page on the stack, so one shot's widgets are gone before the next
// block starts. The theme is applied first, so the widgets are built with its fonts and style
// already in place.
TEST(ThemeScreenshots, WritesEachComponent) {
  themetest::ensureTheme();
  const WindowsAppProfile &profile = WindowsAppProfile::instance();

  {
    Page page;
    // Both headers get the same 960 px, the 1000 of the shot less two margins of 20, so a
    // different arrangement comes from their content and not from the room.
    page.layout->addWidget(new WebPageHeader(ErpIcons::glyph(ErpGlyph::people), "Patients Directory",
                                             "Search, register and manage patients", "Patients",
                                             {button("Export", ErpButtonKind::outlined, ErpGlyph::download),
                                              button("Register Patient", ErpButtonKind::filled, ErpGlyph::add)},
                                             [] {}));
    page.layout->addWidget(new WebPageHeader(ErpIcons::glyph(ErpGlyph::people), "Patients Directory",
                                             "Stacked because of three actions", "Patients",
                                             {button("Export", ErpButtonKind::outlined, ErpGlyph::download),
                                              button("Print", ErpButtonKind::outlined, ErpGlyph::print),
                                              button("Register Patient", ErpButtonKind::filled, ErpGlyph::add)}));
    // The stretch takes the height left over; without it the layout could share that height out
    // among the components.
    page.layout->addStretch(1);
    save(page.root, "page_header_1000", QSize(1000, 260));
  }
  {
    Page page;
    auto *edit = new QLineEdit;
    edit->setPlaceholderText("Search test (name / code)...");
    auto *focused = new QLineEdit("Focused field");
    page.layout->addWidget(new ErpLabeledField("Patient Name", true, edit));
    page.layout->addWidget(new ErpLabeledField("Focused", false, focused));
    auto *named = new ErpTextField("Full Name *", "As on the ID card");
    // named stays empty while filledIn gets a text, so one row shows the field in both states,
    // each with an icon before the text.
    named->edit()->addAction(ErpIcons::glyph(ErpGlyph::person, erpColor(ErpColor::textMuted)),
                             QLineEdit::LeadingPosition);
    auto *filledIn = new ErpTextField("Email Address", "name@lab.com");
    filledIn->setText("reception@qorlab.in");
    filledIn->edit()->addAction(ErpIcons::glyph(ErpGlyph::mail, erpColor(ErpColor::textMuted)),
                                QLineEdit::LeadingPosition);
    auto *row2 = new QHBoxLayout;
    // A fixed date keeps the shot the same from one day to the next.
    auto *date = new QDateEdit(QDate(2026, 12, 15));
    date->setCalendarPopup(true);
    row2->addWidget(date);
    row2->addWidget(new QSpinBox);
    auto *combo = new QComboBox;
    combo->addItems({"Cash", "UPI", "Card"});
    row2->addWidget(combo);
    page.layout->addLayout(row2);
    auto *row3 = new QHBoxLayout;
    row3->addWidget(named);
    row3->addWidget(filledIn);
    page.layout->addLayout(row3);
    page.layout->addWidget(new ErpDropdown<QString>(QString("Male"), "Gender *",
                                                    {{"Male", "Male"}, {"Female", "Female"}, {"Other", "Other"}},
                                                    [](const QString &) {}));
    // The keys are ints here: 2 is the key paired with "Months", while in the dropdown above key
    // and caption are the same string.
    page.layout->addWidget(
        new ErpDropdown<int>(2, QString(), {{1, "Years"}, {2, "Months"}, {3, "Days"}}, [](const int &) {}));
    auto *row = new QHBoxLayout;
    row->addWidget(button("Save Entry", ErpButtonKind::filled, ErpGlyph::check));
    row->addWidget(button("Cancel", ErpButtonKind::outlined, ErpGlyph::close));
    auto *flat = new QPushButton("Text button");
    flat->setFlat(true);
    row->addWidget(flat);
    // Same kind and glyph as "Save Entry", so the two can be compared for the disabled look.
    auto *disabled = button("Disabled", ErpButtonKind::filled, ErpGlyph::check);
    disabled->setEnabled(false);
    row->addWidget(disabled);
    row->addStretch(1);
    page.layout->addLayout(row);
    auto *pills = new QHBoxLayout;
    for (auto s : {"verified", "completed", "in_progress", "sample_collected", "pending"})
      pills->addWidget(StatusPill::forReportStatus(s));
    pills->addStretch(1);
    page.layout->addLayout(pills);
    auto *actions = new QHBoxLayout;
    // The list type is spelled out because nested braces give the loop nothing to deduce a type
    // from. The colours are 0xAARRGGBB, and fromRgba() keeps the alpha, here FF for opaque.
    for (auto [g, c] : std::initializer_list<std::pair<ErpGlyph, QRgb>>{
             {ErpGlyph::edit, 0xFF0284C7}, {ErpGlyph::trash, 0xFFDC2626}, {ErpGlyph::print, 0xFF059669}})
      actions->addWidget(new WebSquareActionButton(ErpIcons::glyph(g), QColor::fromRgba(c), "Action", [] {}));
    actions->addWidget(new ErpWhatsAppIcon(24, QColor::fromRgba(0xFF25D366)));
    actions->addWidget(new ErpWhatsAppIcon(48, QColor::fromRgba(0xFF25D366)));
    actions->addStretch(1);
    page.layout->addLayout(actions);
    page.layout->addStretch(1);
    save(page.root, "fields_buttons_pills", QSize(640, 640));
    // This has to follow the first save(), which shows the window: Qt gives a widget the keyboard
    // focus only in an active window. processEvents() lets pending activation and focus events
    // arrive before the second shot, which keeps the same page and size so that the two can be
    // compared.
    focused->activateWindow();
    focused->setFocus();
    QCoreApplication::processEvents();
    save(page.root, "fields_buttons_pills_focus", QSize(640, 640));
  }
  {
    Page page;
    // The cards are of different classes, so the list holds them by their common base for the
    // grid.
    QList<QWidget *> tiles;
    tiles << new WebGradientKpiCard("Today's Revenue", "₹12,450", "+12% vs yesterday",
                                    ErpIcons::glyph(ErpGlyph::wallet),
                                    {QColor::fromRgba(0xFF0066FF), QColor::fromRgba(0xFF0A4FCB)}, [] {});
    tiles << new WebIconKpiCard("Patients", "128", QString("this month"), ErpIcons::glyph(ErpGlyph::people),
                                QColor::fromRgba(0xFF0284C7), Qt::white, QColor::fromRgba(0xFFE0F2FE));
    tiles << new WebIconKpiCard("Pending", "7", std::nullopt, ErpIcons::glyph(ErpGlyph::report),
                                QColor::fromRgba(0xFF334155), Qt::white, QColor::fromRgba(0xFFF1F5F9));
    // The last argument, 0.42, is left out for the card after this one, so the shot holds this
    // card type with and without it.
    tiles << new WebLeftBorderKpiCard("Reagent Stock", "LOW", QColor::fromRgba(0xFFD97706), "42 units",
                                      "Alert level 50", QColor::fromRgba(0xFFD97706), 0.42);
    tiles << new WebLeftBorderKpiCard("Collected", "OK", QColor::fromRgba(0xFF059669), "96", "No progress bar",
                                      QColor::fromRgba(0xFF059669));
    page.layout->addWidget(new WebResponsiveGrid(3, 12, tiles));
    // The three tabs differ in their last value: 42, zero and none at all. "all" is the key of the
    // first one.
    page.layout->addWidget(new WebTabStrip({{"all", "All Reports", ErpIcons::glyph(ErpGlyph::report), 42},
                                            {"pending", "Pending", ErpIcons::glyph(ErpGlyph::warning), 0},
                                            {"verified", "Verified", ErpIcons::glyph(ErpGlyph::check), {}}},
                                           "all", [](const QString &) {}));
    page.layout->addStretch(1);
    save(page.root, "kpi_grid_tabs", QSize(900, 420));
  }
  {
    Page page;
    // A view does not own its model, so page.root is made the parent that deletes it.
    auto *model = new QStandardItemModel(4, 9, &page.root);
    // The model takes over the items set here and below and deletes them. Headings count from 1
    // and cells from 0, so the last column is "COLUMN 9" over "Cell 0-8 value" to "Cell 3-8
    // value".
    for (int c = 0; c < 9; ++c) model->setHorizontalHeaderItem(c, new QStandardItem(QString("COLUMN %1").arg(c + 1)));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 9; ++c) model->setItem(r, c, new QStandardItem(QString("Cell %1-%2 value").arg(r).arg(c)));
    auto *table = new ErpDataTable;
    table->setModel(model);
    // The widths are measured from the model's texts, so this has to come after setModel(); before
    // it there are no columns to size.
    table->resizeColumnsToContents();
    auto *body = new ErpDataTableScroll(table);
    page.layout->addWidget(
        new WebOutlineCard(profile, ErpIcons::glyph(ErpGlyph::people), "Recent Patients", "Latest registrations",
                           {button("View All", ErpButtonKind::outlined, ErpGlyph::chevronRight)}, body));
    auto *note = new QLabel("Body of the blue card");
    page.layout->addWidget(new WebBlueCard(profile, ErpIcons::glyph(ErpGlyph::science), "Blue Card", note,
                                           {button("Add", ErpButtonKind::outlined, ErpGlyph::add)}, true));
    page.layout->addWidget(new ErpCard(new QLabel("Inside an ErpCard"), profile, QMargins(16, 16, 16, 16)));
    page.layout->addStretch(1);
    save(page.root, "cards_table", QSize(800, 560));
  }
}

} // namespace
