// The shared components: breakpoints, layouts, mappings and inert callbacks.
#include "ui/theme_fixture.h"

#include "config/windows_profile.h"
#include "theme/erp_box_paint.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_colors.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_icons.h"
#include "support/test_env.h"
#include "theme/erp_labeled_field.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "theme/erp_text_field.h"
#include "theme/erp_whatsapp_icon.h"
#include "theme/status_pill.h"
#include "theme/web_kpi_cards.h"
#include "theme/web_outline_card.h"
#include "theme/web_page_header.h"
#include "theme/web_responsive_grid.h"
#include "theme/web_square_action_button.h"
#include "theme/erp_data_table_scroll.h"
#include "theme/web_tab_strip.h"

#include <QAbstractButton>
#include <functional>
#include <QImage>
#include <QPainter>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The buttons are returned without a parent, so whoever receives the list has to take them over.
// Labels count from 1: actions(2) gives "Action 1" and "Action 2", and actions(0) gives an empty
// list.
QList<QWidget *> actions(int n) {
  QList<QWidget *> list;
  for (int i = 0; i < n; ++i) list << new QPushButton(QStringLiteral("Action %1").arg(i + 1));
  return list;
}

// Runs a table of raw report statuses through the factory and checks the label, the base colour
// and the two tints derived from that colour.
TEST(StatusPill, MapsReportStatusesToLabelAndColour) {
  struct Case {
    const char *status;
    const char *label;
    QRgb color;
  };
  // The table mixes lower, capitalised and upper case, and pairs of statuses that share one
  // result, such as "verified" and "Approved". A status without a mapping of its own is still
  // shown: "on_hold_x" becomes "ON HOLD X", with underscores turned to spaces, in the same colour
  // as "pending". An empty status gives an empty label in that colour too.
  const Case cases[] = {
      {"verified", "VERIFIED", 0xFF059669},      {"Approved", "VERIFIED", 0xFF059669},
      {"COMPLETED", "COMPLETED", 0xFF0D9488},    {"in_progress", "IN PROGRESS", 0xFF0284C7},
      {"Processing", "IN PROGRESS", 0xFF0284C7}, {"sample_collected", "SAMPLE COLLECTED", 0xFFD97706},
      {"pending", "PENDING", 0xFFD97706},        {"", "", 0xFFD97706},
      {"on_hold_x", "ON HOLD X", 0xFFD97706},
  };
  for (const Case &c : cases) {
    // The pill is made without a parent widget, so the unique_ptr has to delete it at the end of
    // the round.
    std::unique_ptr<StatusPill> pill(StatusPill::forReportStatus(QString::fromUtf8(c.status)));
    EXPECT_EQ(pill->text(), QString::fromUtf8(c.label)) << c.status;
    EXPECT_EQ(pill->pillColor().rgba(), c.color) << c.status;
    // Fill and border are the status colour at 12 and 35 percent opacity. The expected values go
    // through the same helper on the table's colour, so rounding of the alpha cannot make an exact
    // comparison fail.
    EXPECT_EQ(pill->fill(), withAlphaFraction(QColor::fromRgba(c.color), 0.12)) << c.status;
    EXPECT_EQ(pill->border(), withAlphaFraction(QColor::fromRgba(c.color), 0.35)) << c.status;
  }
  // A status is shown as text, never as markup.
  std::unique_ptr<StatusPill> pill(StatusPill::forReportStatus(QStringLiteral("<b>x</b>")));
  EXPECT_EQ(pill->textFormat(), Qt::PlainText);
}

// Checks the breakpoint by geometry as well as by the header's own flag, so a flag that changes
// without the layout following it is noticed.
TEST(WebPageHeader, SwitchesBetweenOneRowAndStackedAtItsBreakpoint) {
  themetest::ensureTheme();
  struct Case {
    int actions;
    int width;
    bool singleRow;
  };
  // The breakpoint depends on the number of actions: 860 for none or two, 1380 for three. The
  // pairs 859/860 and 1379/1380 pin the exact pixel on either side, and three actions at 1000 show
  // that the lower breakpoint does not apply to them.
  const Case cases[] = {{2, 860, true},   {2, 859, false},  {0, 860, true}, {0, 700, false},
                        {3, 1000, false}, {3, 1379, false}, {3, 1380, true}};
  for (const Case &c : cases) {
    // Inside a page, so the header takes its own height.
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // Without margins the header is as wide as the page, so the width in the table is the width
    // the header decides on.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new WebPageHeader(ErpIcons::glyph(ErpGlyph::people), QStringLiteral("Patients"),
                                     QStringLiteral("Sub"), QStringLiteral("Patients"), actions(c.actions));
    layout->addWidget(header);
    // The stretch absorbs what is left of the 200 pixels of height. Otherwise the header could be
    // stretched and the vertical positions compared below would say less about its own layout.
    layout->addStretch(1);
    themetest::render(page, QSize(c.width, 200));
    // Stops here if a minimum width has forced the header wider than asked, because the case would
    // then test another width than the table names.
    ASSERT_EQ(header->width(), c.width);
    EXPECT_EQ(header->isSingleRow(), c.singleRow) << c.actions << " actions at " << c.width;
    auto *trail = header->findChild<QWidget *>(QStringLiteral("pageHeaderTrail"));
    auto *title = header->findChild<QWidget *>(QStringLiteral("pageHeaderTitle"));
    // Both parts are dereferenced next, so a missing one must end the test instead of crashing it.
    ASSERT_TRUE(trail && title);
    if (c.singleRow) {
      // One row means that the two overlap vertically: the trail starts above the title's lower
      // edge. Their tops need not be equal, since parts of different height may be centred.
      EXPECT_LT(trail->geometry().top(), title->geometry().bottom()) << c.width;
      // QRect::right() is left + width - 1, so a trail that ends flush with an 860 pixel header
      // reports 859.
      EXPECT_EQ(trail->geometry().right(), c.width - 1) << c.width; // packed at the end
    } else {
      EXPECT_GT(trail->geometry().top(), title->geometry().bottom()) << c.width;
      EXPECT_EQ(trail->geometry().left(), 0) << c.width;
    }
  }
  // Growing and shrinking an existing header moves it back and forth.
  WebPageHeader header(QIcon(), QStringLiteral("T"), QString(), QStringLiteral("P"), actions(1));
  themetest::render(header, QSize(900, 120));
  EXPECT_TRUE(header.isSingleRow());
  // The same header is resized across its breakpoint, so the arrangement has to be decided again
  // on a resize and not just once at construction.
  themetest::render(header, QSize(600, 120));
  EXPECT_FALSE(header.isSingleRow());
  themetest::render(header, QSize(900, 120));
  EXPECT_TRUE(header.isSingleRow());
}

TEST(WebPageHeader, HomeGlyphRunsOnHomeOnlyWhenGiven) {
  themetest::ensureTheme();
  int homes = 0;
  // The callback counts into a local by reference, so the counter is declared before the header
  // that holds the callback.
  WebPageHeader withHome(QIcon(), QStringLiteral("T"), QString(), QStringLiteral("P"), {}, [&] { ++homes; });
  WebPageHeader without(QIcon(), QStringLiteral("T"), QString(), QStringLiteral("P"));
  withHome.homeButton()->click();
  // Clicking the button of a header made without a callback has to do nothing. The counter staying
  // at 1 shows that the click did not reach the other header's callback either.
  without.homeButton()->click();
  EXPECT_EQ(homes, 1);
  EXPECT_EQ(withHome.homeButton()->accessibleName(), QStringLiteral("Home"));
}

// Tests the breakpoint in terms of the header's inner width, which the card's outer width has to
// be worked back from.
TEST(WebOutlineCard, PlacesActionsBesideTheTitleFrom680InnerPixels) {
  themetest::ensureTheme();
  const WindowsAppProfile &profile = WindowsAppProfile::instance();
  // Inner width = card width - 2 (border) - 32 (header padding) - the shadow margins.
  auto cardWidthFor = [&](int inner) {
    // A probe card without actions or body measures what frame and shadow take, so the shadow
    // margins are not repeated here as a number. If the header came out 960 wide in a 1000 pixel
    // card, 40 pixels would go to the frame, and an inner width of 680 would need a card of 680 +
    // 32 + 40 = 752.
    WebOutlineCard probe(profile, QIcon(), QString(), QString(), {}, nullptr);
    auto *header = probe.findChild<QWidget *>(QStringLiteral("webOutlineCardHeader"));
    themetest::render(probe, QSize(1000, 120));
    return inner + 32 + (1000 - header->width());
  };
  {
    WebOutlineCard card(profile, QIcon(), QStringLiteral("Title"), QString(), actions(1), new QLabel("body"));
    // One inner pixel short of the breakpoint, so the actions still go below the title.
    themetest::render(card, QSize(cardWidthFor(679), 200));
    EXPECT_FALSE(card.actionsBeside());
    auto *acts = card.findChild<QWidget *>(QStringLiteral("webOutlineCardActions"));
    auto *title = card.findChild<QWidget *>(QStringLiteral("webOutlineCardTitle"));
    // Title and actions may have different parents, so their own coordinates cannot be compared.
    // Both points are mapped into the card first: the top of the actions against the bottom of the
    // title.
    EXPECT_GT(acts->mapTo(&card, QPoint(0, 0)).y(), title->mapTo(&card, QPoint(0, title->height())).y());
    // The same card, one pixel wider, has to change its arrangement on the resize.
    themetest::render(card, QSize(cardWidthFor(680), 200));
    EXPECT_TRUE(card.actionsBeside());
  }
  {
    WebOutlineCard card(profile, QIcon(), QStringLiteral("Title"), QString(), {}, new QLabel("body"));
    themetest::render(card, QSize(300, 200));
    // With an empty list the container for the actions is not created at all, rather than created
    // and hidden.
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("webOutlineCardActions")), nullptr);
    // The empty subtitle still takes its line.
    EXPECT_GT(card.findChild<QWidget *>(QStringLiteral("webOutlineCardSubtitle"))->height(), 0);
  }
}

TEST(WebResponsiveGrid, LaysOutEqualCellsWithGapsAndEmptyTrailingCells) {
  themetest::ensureTheme();
  // Each tile is 10 pixels taller than the one before, so tiles(5, 40) gives heights of 40, 50,
  // 60, 70 and 80. Unequal heights make it visible that a row follows its tallest child.
  auto tiles = [](int n, int height) {
    QList<QWidget *> list;
    for (int i = 0; i < n; ++i) {
      auto *w = new QWidget;
      w->setFixedHeight(height + 10 * i);
      list << w;
    }
    return list;
  };
  {
    // The list keeps plain pointers to the tiles, so their geometry can be read after they have
    // been handed to the grid.
    QList<QWidget *> children = tiles(5, 40);
    WebResponsiveGrid grid(2, 10, children);
    // Two columns with one gap of 10 in 410 pixels leave (410 - 10) / 2 = 200 for a cell, so the
    // second column starts at 210.
    themetest::render(grid, QSize(410, 400));
    // Five children in two columns fill two rows and half of a third.
    EXPECT_EQ(grid.rowCount(), 3);
    // Sets fold equal positions together, so five children are described by two left edges and
    // three top edges.
    QSet<int> lefts, tops;
    for (QWidget *w : children) {
      EXPECT_EQ(w->width(), 200);
      lefts << w->x();
      tops << w->y();
    }
    EXPECT_EQ(lefts, (QSet<int>{0, 210}));
    // Rows as high as their tallest child (50, 70), then exactly one gap each.
    EXPECT_EQ(tops, (QSet<int>{0, 50 + 10, 50 + 10 + 70 + 10}));
    EXPECT_EQ(children[4]->x(), 0); // the lone last child keeps a half-wide cell
    // Children keep their own height, aligned to the top.
    EXPECT_EQ(children[0]->height(), 40);
    // The last row holds just the 80 pixel tile, and no gap follows it: 50 + 10 + 70 + 10 + 80 =
    // 220.
    EXPECT_EQ(grid.heightForWidth(410), 50 + 10 + 70 + 10 + 80);
  }
  {
    // Three children in four columns leave the fourth cell empty. The others must not widen to use
    // it.
    QList<QWidget *> children = tiles(3, 30);
    WebResponsiveGrid grid(4, 12, children);
    themetest::render(grid, QSize(436, 100));
    EXPECT_EQ(grid.rowCount(), 1);
    for (QWidget *w : children) EXPECT_EQ(w->width(), 100); // (436 - 3 * 12) / 4
    // Two cells and two gaps come before the third child: 2 * (100 + 12) = 224.
    EXPECT_EQ(children[2]->x(), 224);
  }
}

// Covers two kinds of card: the icon card's choice of value colour, and the limits of the progress
// bar on the card with a left border.
TEST(KpiCards, IconValueColourAndProgressClamp) {
  themetest::ensureTheme();
  WebIconKpiCard slate(QStringLiteral("Patients"), QStringLiteral("12"), std::nullopt, QIcon(),
                       QColor::fromRgba(0xFF334155), Qt::white, Qt::white);
  WebIconKpiCard blue(QStringLiteral("Patients"), QStringLiteral("12"), QStringLiteral("c"), QIcon(),
                      QColor::fromRgba(0xFF0284C7), Qt::white, Qt::white);
  // An accent of 334155 is replaced by the darker 0F172A for the value, while the blue accent is
  // used as it is.
  EXPECT_EQ(slate.valueColor().rgba(), 0xFF0F172Au);
  EXPECT_EQ(blue.valueColor().rgba(), 0xFF0284C7u);
  // The label is shown in upper case.
  QStringList texts;
  // The card's labels are gathered and searched by text, so the check does not depend on which
  // label holds the title or on their order.
  for (QLabel *l : blue.findChildren<QLabel *>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("PATIENTS"))) << texts.join(',').toStdString();

  // Here progress is what the card is given, and shown is the fraction it should report. An empty
  // shown also means that there is no bar.
  struct Case {
    std::optional<double> progress;
    std::optional<double> shown;
  };
  // Values outside 0 to 1 are pulled to the nearer end: 1.7 gives 1.0 and -0.2 gives 0.0. A value
  // inside passes through unchanged, which lets 0.42 be compared exactly. No value stays no value
  // and is not turned into 0.
  const Case cases[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.42, 0.42}, {std::nullopt, std::nullopt}};
  for (const Case &c : cases) {
    WebLeftBorderKpiCard card(QStringLiteral("Stock"), QStringLiteral("LOW"), Qt::red, QStringLiteral("4"),
                              QStringLiteral("caption"), Qt::red, c.progress);
    EXPECT_EQ(card.progressFraction(), c.shown);
    // A fraction of 0.0 still has a bar. Its absence is reserved for a card without progress.
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("kpiProgressBar")) != nullptr, c.shown.has_value());
  }
}

TEST(KpiCards, GradientTileRunsItsTapAndIsInertWithout) {
  themetest::ensureTheme();
  int taps = 0;
  WebGradientKpiCard tile(QStringLiteral("Revenue"), QStringLiteral("₹0"), QStringLiteral("today"), QIcon(),
                          {Qt::blue, Qt::darkBlue}, [&] { ++taps; });
  // The tile needs its final size before the centre is worked out, otherwise the click might land
  // outside it.
  themetest::render(tile, QSize(260, 140));
  QPointF centre(tile.width() / 2.0, tile.height() / 2.0);
  // A press names the left button twice: as the button that changed and among those now held down.
  // The release below names it as changed but reports none held, as Qt does for a real click.
  QMouseEvent press(QEvent::MouseButtonPress, centre, tile.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, tile.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // sendEvent delivers before it returns, so the count can be read straight after the release
  // without running the event loop.
  QCoreApplication::sendEvent(&tile, &press);
  QCoreApplication::sendEvent(&tile, &release);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(tile.value(), QStringLiteral("₹0"));
}

TEST(WebTabStrip, ReportsEveryTapAndLeavesTheSelectionToItsOwner) {
  themetest::ensureTheme();
  QStringList changes;
  // The first tab has a count of 0 and the second has no count. Zero is a count to be shown, so
  // the two must not be treated alike.
  WebTabStrip strip({{QStringLiteral("all"), QStringLiteral("All"), QIcon(), 0},
                     {QStringLiteral("done"), QStringLiteral("Done"), QIcon(), std::nullopt}},
                    QStringLiteral("all"), [&](const QString &k) { changes << k; });
  themetest::render(strip, QSize(400, 60));
  EXPECT_TRUE(strip.tab(QStringLiteral("all"))->hasCountPill());
  EXPECT_EQ(strip.tab(QStringLiteral("all"))->countText(), QStringLiteral("0"));
  EXPECT_FALSE(strip.tab(QStringLiteral("done"))->hasCountPill());

  // This tab is already selected, and its click is reported all the same.
  strip.tab(QStringLiteral("all"))->click();
  strip.tab(QStringLiteral("done"))->click();
  EXPECT_EQ(changes, (QStringList{QStringLiteral("all"), QStringLiteral("done")}));
  // The strip reports a click but does not move the selection. It changes when the owner calls
  // setSelectedKey, as below, so an owner can refuse a change by not passing it on.
  EXPECT_TRUE(strip.tab(QStringLiteral("all"))->isSelected());
  EXPECT_FALSE(strip.tab(QStringLiteral("done"))->isSelected());
  strip.setSelectedKey(QStringLiteral("done"));
  EXPECT_TRUE(strip.tab(QStringLiteral("done"))->isSelected());
  EXPECT_FALSE(strip.tab(QStringLiteral("all"))->isSelected());
  // Keys compare exactly.
  strip.setSelectedKey(QStringLiteral("Done"));
  // "Done" is the label of this tab, while its key is "done". The unknown key is not matched to
  // it, and the earlier selection is dropped rather than kept.
  EXPECT_FALSE(strip.tab(QStringLiteral("done"))->isSelected());
}

// Follows one strip from too narrow to wide enough, and checks arrows, scroll position and visible
// tabs at each stage.
TEST(WebTabStrip, TabsWiderThanTheStripScrollWithArrowsAndTheChosenOneComesIntoView) {
  themetest::ensureTheme();
  QList<WebTabItem> items;
  // The first character of a label serves as its key, so the tabs are addressed as "1" to "6"
  // below.
  for (const char *label :
       {"1. Lab Identity & Contact", "2. Regional & Compliance", "3. Report Signatories", "4. Letterhead & Branding",
        "5. Report Signatures & Seals", "6. Branches & Workstation Sync"})
    items.append({QString::fromUtf8(label).left(1), QString::fromUtf8(label), QIcon(), std::nullopt});
  WebTabStrip strip(items, QStringLiteral("1"), [](const QString &) {});
  themetest::render(strip, QSize(700, 60));
  QScrollArea *area = strip.findChild<QScrollArea *>();
  // Maps the tab into the viewport's coordinates, where the scroll position is already accounted
  // for. A tab cut off at either edge does not count, because contains() wants the whole rectangle
  // inside.
  const auto wholeInView = [&](const QString &key) {
    const QRect tab(strip.tab(key)->mapTo(area->viewport(), QPoint(0, 0)), strip.tab(key)->size());
    return area->viewport()->rect().contains(tab);
  };
  // The later checks mean nothing if all six tabs fit into 700 pixels, so the test ends here in
  // that case.
  ASSERT_TRUE(strip.overflows());
  EXPECT_TRUE(strip.leftArrow()->isVisible() && strip.rightArrow()->isVisible());
  // At the start there is nothing to the left, so that arrow is shown but disabled. After one step
  // to the right it has to become usable.
  EXPECT_FALSE(strip.leftArrow()->isEnabled());
  EXPECT_TRUE(strip.rightArrow()->isEnabled());
  EXPECT_FALSE(wholeInView(QStringLiteral("6")));

  // The mouse reaches every tab: the right arrow moves the strip.
  strip.rightArrow()->click();
  EXPECT_GT(area->horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(strip.leftArrow()->isEnabled());

  // The chosen tab is brought wholly into view, at either end.
  strip.setSelectedKey(QStringLiteral("6"));
  // Lets layout or scrolling that has been posted for later take effect before positions are
  // measured.
  QCoreApplication::processEvents();
  EXPECT_TRUE(wholeInView(QStringLiteral("6")));
  // Going back from the last tab to the first tests scrolling to the left, which the step before
  // does not.
  strip.setSelectedKey(QStringLiteral("1"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(wholeInView(QStringLiteral("1")));

  // Wide enough for all, no arrows.
  themetest::render(strip, QSize(1600, 60));
  // The same strip has to notice the new width and take its arrows away again.
  EXPECT_FALSE(strip.overflows());
  EXPECT_FALSE(strip.leftArrow()->isVisible() || strip.rightArrow()->isVisible());
}

TEST(ErpDropdown, ShowsTheOwnersValueAndReportsChoices) {
  themetest::ensureTheme();
  std::vector<int> chosen;
  // Entries pair a value with its text, and the first argument is the value to show, not an index:
  // 2 selects "Months", which stands at index 1.
  ErpDropdown<int> plain(2, QString(), {{1, QStringLiteral("Years")}, {2, QStringLiteral("Months")}},
                         [&](const int &v) { chosen.push_back(v); });
  // Without a label the padding above and below is 10, while the labelled dropdown further down
  // has 11. The sides are 12 in both.
  EXPECT_EQ(plain.contentPadding(), QMargins(12, 10, 12, 10));
  EXPECT_EQ(plain.shownText(), QStringLiteral("Months"));

  // A choice is reported, but the shown value stays until the owner passes it.
  plain.activate(0);
  // activate() takes an index but the callback receives the entry's value, so index 0 is reported
  // as 1.
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(plain.shownText(), QStringLiteral("Months"));
  plain.setValue(1);
  EXPECT_EQ(plain.shownText(), QStringLiteral("Years"));
  // A value that matches no entry shows nothing.
  plain.setValue(7);
  // A value without an entry clears the selection. The dropdown does not fall back to the first
  // entry or keep the one shown before.
  EXPECT_EQ(plain.shownIndex(), -1);
  EXPECT_EQ(plain.shownText(), QString());

  // Starts without a value and with a builder for the closed view. The builder shortens "Male" to
  // "M", so the text shown when closed differs from the entry's own text and the two can be told
  // apart.
  ErpDropdown<QString> labelled(std::nullopt, QStringLiteral("Gender *"),
                                {{QStringLiteral("m"), QStringLiteral("Male")}}, {},
                                [](const ErpDropdownItem<QString> &i) { return i.text.left(1); });
  EXPECT_EQ(labelled.contentPadding(), QMargins(12, 11, 12, 11));
  EXPECT_EQ(labelled.comboBox()->accessibleName(), QStringLiteral("Gender *"));
  labelled.activate(0); // no callback: inert
  labelled.setValue(QStringLiteral("m"));
  EXPECT_EQ(labelled.shownText(), QStringLiteral("M")); // the closed view from the builder
}

// A wheel over a selector, spin box or date field that has no focus leaves
// its value and scrolls the page around it; with the focus it still turns
// the value. Every kind the program can show: the shared selector guards its
// box itself, the others are guarded by the theme.
TEST(ErpWheelGuard, AnUnfocusedSelectorScrollsThePageAndAFocusedOneTurns) {
  themetest::ensureTheme();
  // One entry for each kind of control, so the same steps can run on them without knowing their
  // types. The reader hides that a combo box gives text, a spin box a number and a date field a
  // date.
  struct Kind {
    const char *name;
    // Builds the control in `column`; returns the widget a wheel over it
    // lands on and a reader of its value.
    std::function<std::pair<QWidget *, std::function<QString()>>(QVBoxLayout *column)> make;
  };
  // Declared outside the table because both the callback and the reader below refer to it. It
  // starts at the first entry, which leaves entries below for a downward notch to move to.
  QString referredBy = QStringLiteral("Self");
  const Kind kinds[] = {
      {"ErpDropdown",
       [&](QVBoxLayout *column) -> std::pair<QWidget *, std::function<QString()>> {
         // The owner's value moves only through the choice it is told of.
         auto *d = new ErpDropdown<QString>(referredBy, QStringLiteral("Referred By"),
                                            {{QStringLiteral("Self"), QStringLiteral("Self")},
                                             {QStringLiteral("Dr. Rao"), QStringLiteral("Dr. Rao")},
                                             {QStringLiteral("Dr. Sen"), QStringLiteral("Dr. Sen")}},
                                            [&referredBy](const QString &v) { referredBy = v; });
         column->addWidget(d);
         // Reads the owner's variable and not the text shown: the dropdown goes on showing the old
         // value until the owner passes the new one back, which nobody does here. The wheel lands
         // on the inner combo box, not on the wrapper.
         return {d->comboBox(), [&referredBy] { return referredBy; }};
       }},
      {"QComboBox",
       [](QVBoxLayout *column) -> std::pair<QWidget *, std::function<QString()>> {
         auto *c = new QComboBox;
         // The box starts at "Cash", so a downward notch while it has the focus can move on to
         // "UPI".
         c->addItems({QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card")});
         column->addWidget(c);
         return {c, [c] { return c->currentText(); }};
       }},
      {"QSpinBox",
       [](QVBoxLayout *column) -> std::pair<QWidget *, std::function<QString()>> {
         auto *s = new QSpinBox;
         s->setRange(0, 10);
         // The value starts inside its range. At 0 a downward notch could not lower it, and the
         // check that a focused control turns would fail.
         s->setValue(5);
         column->addWidget(s);
         return {s, [s] { return QString::number(s->value()); }};
       }},
      {"QDateEdit",
       [](QVBoxLayout *column) -> std::pair<QWidget *, std::function<QString()>> {
         auto *e = new QDateEdit(QDate(2026, 12, 14));
         column->addWidget(e);
         return {e, [e] { return e->date().toString(Qt::ISODate); }};
       }},
  };
  // Each kind gets a fresh window, so focus and scroll position do not carry over from the kind
  // before.
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    QWidget window;
    window.resize(320, 240);
    auto *frame = new QVBoxLayout(&window);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    frame->addWidget(area);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    // The spacing before and after the control makes the page far taller than the 240 pixel
    // window. Without it the scroll bar would have no range and could not show that the page
    // moved.
    column->addSpacing(80);
    auto [target, value] = kind.make(column);
    // A second input to hold the focus, so that the control under test starts without it.
    auto *after = new QLineEdit;
    column->addWidget(after);
    column->addSpacing(1200);
    area->setWidget(form);
    window.show();
    window.activateWindow();
    // Keyboard focus takes effect in an active window. Without this wait the checks on focus below
    // would depend on the window system's timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    after->setFocus();
    QCoreApplication::processEvents();
    // Taken after the focus has settled, so that the comparisons below measure the wheel alone.
    const QString before = value();
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    // target comes from a structured binding, which C++17 does not let a lambda capture by
    // reference implicitly, so it is copied under the same name.
    auto wheel = [&, target = target] {
      const QPointF pos(target->width() / 2.0, target->height() / 2.0);
      // One notch of an ordinary mouse wheel: 120 units of an eighth of a degree are 15 degrees,
      // and the minus sign turns it downwards. The pixel delta stays empty, as it does for a wheel
      // without fine scrolling.
      QWheelEvent notch(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(target, &notch);
    };
    wheel();
    wheel();
    EXPECT_EQ(value(), before) << "two notches over an unfocused control";
    EXPECT_GT(bar->value(), 0) << "the page scrolls on";
    // Qt::WheelFocus includes the bits for focus by tab and by click. A plain test for non-zero
    // would reject controls that take the focus in those ways, so the result is compared with the
    // whole mask.
    EXPECT_NE(target->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "a wheel does not take the focus";

    // Remembered before the control takes the focus. The notch that turns the control must not
    // scroll the page as well.
    const int scrolled = bar->value();
    target->setFocus();
    ASSERT_TRUE(target->hasFocus());
    wheel();
    EXPECT_NE(value(), before) << "a focused control turns";
    EXPECT_EQ(bar->value(), scrolled);
  }
}

// Uses a line edit and a dropdown as inputs, because the label's text has to reach the widget that
// takes the input in both cases.
TEST(ErpLabeledField, MarksRequiredFieldsAndNamesTheInput) {
  themetest::ensureTheme();
  auto *edit = new QLineEdit;
  ErpLabeledField required(QStringLiteral("Patient Name"), true, edit);
  ErpLabeledField optional(QStringLiteral("Notes"), false, new QLineEdit);
  EXPECT_TRUE(required.hasRequiredMark());
  EXPECT_FALSE(optional.hasRequiredMark());
  // The mark is not merely hidden on an optional field: no label for it exists.
  EXPECT_EQ(optional.findChild<QLabel *>(QStringLiteral("requiredMark")), nullptr);
  // The name is the bare label text, without the mark for required fields.
  EXPECT_EQ(edit->accessibleName(), QStringLiteral("Patient Name"));
  auto *dropdown = new ErpDropdown<int>(1, QString(), {{1, QStringLiteral("One")}}, {});
  ErpLabeledField select(QStringLiteral("Unit"), false, dropdown);
  // The name is passed on to the combo box inside the dropdown, since that is the widget which
  // takes the focus.
  EXPECT_EQ(dropdown->comboBox()->accessibleName(), QStringLiteral("Unit"));
  // The input stretches to the full width.
  themetest::render(required, QSize(320, 80));
  EXPECT_EQ(edit->width(), 320);
}

// Walks the field through its states in order: empty without focus, empty with focus, text without
// focus, and empty again.
TEST(ErpTextField, FloatsItsLabelWithFocusOrTextAndShowsTheHintOnlyThen) {
  themetest::ensureTheme();
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *name = new ErpTextField(QStringLiteral("Full Name *"), QStringLiteral("As on the ID card"));
  auto *other = new QLineEdit;
  layout->addWidget(name);
  layout->addWidget(other);
  themetest::render(window, QSize(300, 140));
  window.activateWindow();
  // Activation is up to the window system and may come later, so it is waited for. The same goes
  // for the changes of focus below.
  ASSERT_TRUE(testenv::waitUntil([&] { return window.isActiveWindow(); }));
  other->setFocus();
  ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));

  EXPECT_EQ(name->edit()->accessibleName(), QStringLiteral("Full Name *"));
  EXPECT_FALSE(name->labelFloats());
  // Without focus and text the label rests inside the field, where a hint would be drawn in the
  // same place. The placeholder is therefore empty until the label has moved up.
  EXPECT_EQ(name->edit()->placeholderText(), QString());
  name->setFocus();
  // The focus is given to the outer field but has to arrive at the line edit inside it, where the
  // typing goes.
  ASSERT_TRUE(testenv::waitUntil([&] { return name->edit()->hasFocus(); }));
  EXPECT_TRUE(name->labelFloats());
  EXPECT_EQ(name->edit()->placeholderText(), QStringLiteral("As on the ID card"));
  // Text keeps the label up after focus leaves; clearing it brings the label back in.
  name->setText(QStringLiteral("Asha"));
  other->setFocus();
  ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));
  EXPECT_TRUE(name->labelFloats());
  // The other input has the focus at this point, so removing the text takes away the last reason
  // for the label to float. No wait is needed, because the change is expected at once.
  name->setText(QString());
  EXPECT_FALSE(name->labelFloats());
  EXPECT_EQ(name->edit()->placeholderText(), QString());
}

TEST(WebSquareActionButton, CarriesItsTooltipAsNameAndIsInertWithoutCallback) {
  themetest::ensureTheme();
  int taps = 0;
  WebSquareActionButton edit(ErpIcons::glyph(ErpGlyph::edit), Qt::blue, QStringLiteral("Edit report"), [&] { ++taps; });
  WebSquareActionButton inert(ErpIcons::glyph(ErpGlyph::trash), Qt::red, QStringLiteral("Delete"));
  edit.click();
  // A button made without a callback can be clicked without effect. The count of 1 below comes
  // from the first button alone.
  inert.click();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(edit.accessibleName(), QStringLiteral("Edit report"));
  EXPECT_EQ(edit.toolTip(), QStringLiteral("Edit report"));
  // Neither button has been shown or laid out, so the size has to be set by the button itself at
  // construction.
  EXPECT_EQ(edit.size(), QSize(28, 28));
}

TEST(ErpWhatsAppIcon, PaintsRingTailAndHandsetInItsColour) {
  themetest::ensureTheme();
  const QColor green = QColor::fromRgba(0xFF25D366);
  ErpWhatsAppIcon icon(48, green);
  EXPECT_EQ(icon.accessibleName(), QStringLiteral("WhatsApp"));
  // 48 pixels for a 24 unit box make two pixels to the unit, which is where the factor 2 below
  // comes from.
  QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground leaves the widget's background out, so pixels the
  // icon does not cover stay fully transparent and can be told from painted ones.
  icon.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  // Converts a point of the logo's box to a pixel, dropping fractions: (12.2, 3.0) becomes pixel
  // (24, 6). The checks ask for exactly 255 or 0, so the points have to lie clear of the
  // antialiased edges.
  auto alpha = [&](double x24, double y24) { return img.pixelColor(int(x24 * 2), int(y24 * 2)).alpha(); };
  // Points in the logo's 24 x 24 box.
  EXPECT_EQ(alpha(12.2, 3.0), 255);  // the ring, at the top
  EXPECT_EQ(alpha(21.0, 11.7), 255); // the ring, at the right
  EXPECT_EQ(alpha(3.0, 20.6), 255);  // the tail at the lower left
  EXPECT_EQ(alpha(9.0, 9.5), 255);   // the handset's upper end
  EXPECT_EQ(alpha(15.0, 14.6), 255); // the handset's lower end
  EXPECT_EQ(alpha(12.2, 11.7), 0);   // inside the bubble, off the handset
  EXPECT_EQ(alpha(12.2, 5.5), 0);    // between ring and handset
  EXPECT_EQ(alpha(0.5, 0.5), 0);     // outside the ring
  EXPECT_EQ(alpha(23.5, 23.5), 0);
  // The same ring pixel as in the first check. It is fully opaque there, so premultiplied storage
  // has not changed its colour.
  EXPECT_EQ(img.pixelColor(int(12.2 * 2), 6).rgb(), green.rgb());
}

} // namespace

namespace {

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b) {
  // Stays 0 when the images are identical. A single bad pixel is enough to raise it, which suits
  // comparisons where the whole picture has to match.
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

// How many pixels of two images of one size differ by more than `levels` in
// any channel.
int pixelsApart(const QImage &a, const QImage &b, int levels) {
  int apart = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // The comparison adds 1 or 0, so a pixel counts once however many of its channels differ. A
      // difference of exactly `levels` does not count.
      apart += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                         std::abs(qAlpha(p) - qAlpha(q))}) > levels;
    }
  return apart;
}

} // namespace

TEST(SoftShadow, ThePiecesDrawTheLayeredShadowAtEveryScaleAndUnderAnOpaqueBox) {
  struct Look {
    const char *name;
    ErpBoxShadow shadow;
    double radius;
  };
  // The third look has a radius much smaller than its shadow's extent, unlike the first two, so
  // the corners are tested for that case as well.
  const Look looks[] = {
      {"card", {withAlphaFraction(Qt::black, 0.08), 14, 32}, 24},
      {"showcase", {withAlphaFraction(QColor(0xFF064E3B), 0.25), 16, 36}, 24},
      {"tile, radius below the spread", {withAlphaFraction(Qt::black, 0.3), 2, 20}, 4},
  };
  // Within the 400 by 260 picture the box leaves 41 pixels on the left, 30 above, 59 on the right
  // and 60 below, so there is shadow to compare on every side.
  const QRectF box(41, 30, 300, 170);
  const QColor page(0xFFF1F5F9);
  for (const Look &look : looks)
    for (double scale : {1.0, 1.25, 1.5, 2.0})
      for (ShadowBox under : {ShadowBox::seeThrough, ShadowBox::opaque}) {
        // Draws the same scene either from pieces or with the layered painter, which serves as the
        // reference. Nothing else differs between the two pictures.
        auto render = [&](bool pieces) {
          QImage image(QSize(400, 260) * scale, QImage::Format_ARGB32_Premultiplied);
          // The image is allocated in device pixels, 500 by 325 at scale 1.25. The ratio lets the
          // painter go on using the same 400 by 260 coordinates at each scale.
          image.setDevicePixelRatio(scale);
          image.fill(page);
          QPainter p(&image);
          if (pieces)
            paintSoftShadow(p, box, look.radius, look.shadow, under);
          else
            paintLayeredShadow(p, box, look.radius, look.shadow);
          // The white box is painted over both pictures. Whatever the piece painter leaves out
          // beneath an opaque box is thereby hidden, and the comparison covers what remains
          // visible.
          if (under == ShadowBox::opaque) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(box, look.radius, look.radius);
          }
          return image;
        };
        // A piece misplaced or missing differs by the shadow's whole depth
        // (20 to 64 levels); half a pixel of antialiasing by a level or two.
        EXPECT_LE(largestDifference(render(true), render(false)), 3)
            << look.name << " at " << scale << (under == ShadowBox::opaque ? ", under an opaque box" : "");
      }
}

// The theme copies a scroll bar from a picture of each look it has taken:
// the copy is what the style itself paints, wherever the bar stands within a
// pixel at any scale, and it follows the bar's position and hover.
TEST(ScrollBarCopy, DrawsWhatTheStyleDrawsForEveryPositionHoverAndScale) {
  // The theme has to be installed first, because the next line takes the application's style and
  // expects a proxy style whose base can be asked to paint the same bar.
  themetest::ensureTheme();
  auto *theme = qobject_cast<QProxyStyle *>(QApplication::style());
  // Both the style and its base are used below, so a style of another type must end the test here.
  ASSERT_NE(theme, nullptr);
  QScrollBar bar(Qt::Vertical);
  bar.setRange(0, 1000);
  bar.setPageStep(100);
  const QColor page(0xFFF1F5F9);
  for (double scale : {1.0, 1.25, 1.5, 2.0})
    for (const QPoint at : {QPoint(7, 5), QPoint(8, 3)}) // where the bar's widget stands in the window
      for (int value : {0, 900, 0})
        for (bool hovered : {false, true}) {
          QStyleOptionSlider option;
          // initFrom() copies the bar's palette, font and state. The bar is not shown or laid out,
          // so rectangle and state are replaced below by the ones the case needs.
          option.initFrom(&bar);
          option.rect = QRect(0, 0, 14, 400); // a bar paints itself from its own origin
          option.orientation = Qt::Vertical;
          option.minimum = 0;
          option.maximum = 1000;
          option.pageStep = 100;
          option.singleStep = 10;
          // The loop visits 0, then 900, then 0 again. The return to 0 shows whether a picture
          // taken earlier is still right after another position has been drawn in between.
          option.sliderPosition = option.sliderValue = value;
          option.subControls = QStyle::SC_All;
          // Hover is stated twice, in the general state and as the active part, since a style may
          // look at either. A disagreement between them would describe a bar that cannot occur.
          option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
          option.activeSubControls = hovered ? QStyle::SC_ScrollBarSlider : QStyle::SC_None;
          // Runs the same option through the theme or through its base style, on a fresh image
          // each time, so no trace of one drawing can hide a fault in the other.
          const auto render = [&](const QStyle *style) {
            QImage image(QSize(40, 420) * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(page);
            QPainter p(&image);
            // The two positions fall differently on the pixel grid at fractional scales: at 1.25
            // an x of 7 lands at 8.75, between pixels, while 8 lands exactly on 10.
            p.translate(at);
            p.setClipRect(option.rect); // as the bar's own paint event is
            style->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, &bar);
            return image;
          };
          // A stale or misplaced copy differs by the handle's whole contrast;
          // an edge between pixels by a level of rounding.
          EXPECT_LE(largestDifference(render(theme), render(theme->baseStyle())), 2)
              << "scale " << scale << ", at " << at.x() << "," << at.y() << ", value " << value
              << (hovered ? ", hovered" : "");
        }
}

// Compares two ways to draw one box: the helper, which lays the border beneath the fill, and a
// fill with its border stroked on top.
TEST(BorderedBox, ABorderUnderItsFillDrawsWhatAFillAndItsStrokeDrew) {
  struct Look {
    const char *name;
    QRectF outer; // the border's outer edge
    double radius;
    QBrush fill;
    QColor border;
    double width;
  };
  QLinearGradient diagonal(QPointF(20, 10), QPointF(380, 250));
  diagonal.setColorAt(0, QColor(0xFF0F172A));
  diagonal.setColorAt(1, QColor(0xFF064E3B));
  // The looks cover a small and a large box, a gradient, a fill that lets what lies beneath show
  // through, and no border at all. The see-through one matters most for a border drawn first,
  // because it must not shine through the fill.
  const Look looks[] = {
      {"row button", QRectF(40, 30, 96, 34), 8.5, QColor(Qt::white), QColor(0xFF334155), 1},
      {"tall card", QRectF(20, 10, 360, 240), 24, QColor(Qt::white), QColor(0xFF0066FF), 1},
      {"gradient card", QRectF(20, 10, 360, 240), 24, QBrush(diagonal), QColor(0xFFF8FAFC), 1.5},
      {"see-through fill", QRectF(20, 10, 360, 240), 14, QColor::fromRgba(0x200066FF), QColor(0xFF0066FF), 1},
      {"no border", QRectF(40.5, 30.5, 95, 33), 8, QColor(0xFF0066FF), Qt::transparent, 0},
  };
  const QColor page(0xFFF1F5F9);
  for (const Look &look : looks)
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
      // Gives both ways of drawing the same page, scale and antialiasing, so a difference can come
      // from the paint function alone.
      auto render = [&](const std::function<void(QPainter &)> &paint) {
        QImage image(QSize(400, 260) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(page);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        return image;
      };
      const QImage drawn = render(
          [&](QPainter &p) { paintBorderedBox(p, look.outer, look.radius, look.fill, look.border, look.width); });
      // As boxes were drawn before: the fill to the border's middle and the
      // border stroked over it. Only antialiased pixels of the corners differ
      // (at scale 1 Qt strokes a thin border along an approximate curve, the
      // filled border is exact): a few dozen. A border the fill covers, or
      // one out of place, changes a whole edge: hundreds.
      const QImage stroked = render([&](QPainter &p) {
        // A pen paints half its width on either side of the path, so the path runs half a width
        // inside the outer edge. For the tall card with a border of 1, the 360 by 240 box becomes
        // 359 by 239 starting at (20.5, 10.5), and its radius 24 becomes 23.5.
        const double h = look.width / 2;
        // Without a border the pen has to be switched off: Qt draws a pen of width 0 as a line one
        // pixel wide.
        p.setPen(look.width > 0 ? QPen(look.border, look.width) : QPen(Qt::NoPen));
        p.setBrush(look.fill);
        p.drawRoundedRect(look.outer.adjusted(h, h, -h, -h), look.radius - h, look.radius - h);
      });
      // Differences of up to 24 levels are ignored as antialiasing. The limit of 100 pixels still
      // catches a lost border on the smallest box: at scale 1 the row button has straight edges of
      // 79 and 17 pixels, 192 around the box.
      EXPECT_LE(pixelsApart(drawn, stroked, 24), 100) << look.name << " at " << scale;
    }
}

// Uses a plain QLabel as the reference, so the expected heights follow the font and Qt's own
// wrapping and are not written down as numbers.
TEST(ErpTextLabelHeights, AWrappedLabelsHeightFollowsEveryChangeAsAPlainLabelsDoes) {
  ErpTextLabel label(QStringLiteral("Two words"), 13, 400, Qt::black);
  label.setWordWrap(true);
  QLabel plain;
  // The reference is set to plain text and word wrap like the label under test. A difference in
  // either would change the heights for reasons that have nothing to do with remembered values.
  plain.setTextFormat(Qt::PlainText);
  plain.setWordWrap(true);
  const QString paragraph = QStringLiteral("A sample collected at the counter is sent to the laboratory, tested "
                                           "and verified before its report is printed.");
  // Each step changes the label (through QLabel's own setters too) and the
  // plain label alike; then both are asked for heights at widths the label
  // remembers from before the change, a few twice, and at more widths than
  // it remembers.
  const std::vector<std::pair<const char *, std::function<void(QLabel &)>>> steps = {
      {"as made", [](QLabel &) {}},
      {"longer text", [&](QLabel &l) { l.setText(paragraph); }},
      {"larger font", [](QLabel &l) { l.setFont(ErpTheme::font(18, 700)); }},
      {"margins", [](QLabel &l) { l.setContentsMargins(10, 6, 30, 6); }},
      {"indent", [](QLabel &l) { l.setIndent(24); }},
      {"margin", [](QLabel &l) { l.setMargin(5); }},
      {"shorter text", [](QLabel &l) { l.setText(QStringLiteral("Done")); }},
  };
  // Font and text are copied before the first step, so "as made" compares two labels in the same
  // state.
  plain.setFont(label.font());
  plain.setText(label.text());
  for (const auto &[name, change] : steps) {
    // The steps add up, so the margins still apply when the indent is set. They act through a
    // QLabel reference, where setters such as setText() are not virtual: a version redefined in
    // ErpTextLabel would not be called, and the label has to learn of the change in another way.
    change(label);
    change(plain);
    for (const int width : {500, 460, 420, 90, 170, 500, 460, 420, 90, 170})
      EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << name << " at " << width;
    // Twelve widths from 60 to 500. After them the next step starts again with 500, which has just
    // been asked for under the old text or font, so an outdated height would show.
    for (int width = 60; width <= 500; width += 40)
      EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << name << " at " << width;
  }
}
