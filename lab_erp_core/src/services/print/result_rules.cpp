// Result classification, the interpretation paragraph and the Widal table.
#include "services/print/print_service.h"

#include "models/catalog_records.h"
#include "models/patient_records.h"
#include "models/text_util.h"
#include "services/print/print_palette.h"

#include <QRegularExpression>

#include <array>

namespace {

using RX = QRegularExpression;

// An absent value and a blank one both come back as an empty string, so callers need only test
// isEmpty().
QString ruleTrimmed(const std::optional<QString> &s) { return s ? unicodeTrim(*s) : QString(); }

// Unsigned decimal: digits, optionally "." and digits.
constexpr auto kNum = R"((\d+(?:\.\d+)?))";

// `key` is the field looked up in the structured remarks, `label` is the row heading, and `cutoff`
// is the dilution at which the titre becomes significant (160 stands for 1:160).
struct WidalAntigen {
  const char *key;
  const char *label;
  int cutoff;
};
// The order is a contract: readWidalTitres() fills slots 0 to 3 as O, H, AH, BH, and
// buildWidalSectionHtml() pairs titres with these entries by index.
constexpr WidalAntigen kAntigens[] = {
    {"O", "S. Typhi 'O' (Somatic)", 160},
    {"H", "S. Typhi 'H' (Flagellar)", 160},
    {"AH", "S. Paratyphi 'AH'", 80},
    {"BH", "S. Paratyphi 'BH'", 80},
};
// widalRow() emits one cell per entry, while the column headings in buildWidalSectionHtml() are
// literal text, so a change here must be repeated there.
constexpr int kDilutions[] = {20, 40, 80, 160, 320};

} // namespace

// Returns "low", "high" or "normal". Wording in the result outranks its number, and the number
// outranks the abnormal flag once it falls outside the range. For example "5.2 mg" against "3.5 -
// 5.0" reads 5.2, which is above 5.0, and gives "high".
QString DesktopPrintService::classifyResultStatus(const std::optional<QString> &resultValue,
                                                  const std::optional<QString> &referenceRange, bool isAbnormal) {
  const QString r = ruleTrimmed(resultValue).toLower();
  if (r.contains(QLatin1String("low"))) return QStringLiteral("low");
  if (r.contains(QLatin1String("high"))) return QStringLiteral("high");
  // The answer whenever number and range settle nothing. The flag carries no direction, so a
  // flagged result counts as "high".
  const QString fallback = isAbnormal ? QStringLiteral("high") : QStringLiteral("normal");

  // Anchored at the start, so a unit may follow the number ("12.5 mg" gives 12.5), but a result
  // that opens with a word or with "<" has no match and takes the fallback.
  static const RX leadingNumber(QStringLiteral(R"(^\s*([+-]?\d+(?:\.\d+)?))"));
  const auto vm = leadingNumber.match(r);
  if (!vm.hasMatch()) return fallback;
  const double value = vm.captured(1).toDouble();

  const QString g = ruleTrimmed(referenceRange);
  if (g.isEmpty()) return fallback;

  // Not anchored, so a label may precede the pair, as in "Adult: 13 - 17". The numbers are
  // unsigned, which lets the hyphen in "13-17" be read as a separator and not as a minus sign. The
  // two escapes are the en dash and the em dash.
  static const RX between(QString::fromLatin1(kNum) + QStringLiteral(R"(\s*(?:-|\x{2013}|\x{2014}|to)\s*)") +
                              QString::fromLatin1(kNum),
                          RX::CaseInsensitiveOption);
  // One-sided ranges are anchored, so the sign or "up to" has to open the range text. Only an
  // upper limit is known here, so this form can yield "high" but not "low".
  static const RX upTo(QStringLiteral(R"(^(?:<=|<|up\s*to)\s*)") + QString::fromLatin1(kNum),
                       RX::CaseInsensitiveOption);
  static const RX atLeast(QStringLiteral(R"(^(?:>=|>)\s*)") + QString::fromLatin1(kNum), RX::CaseInsensitiveOption);

  // The first form that matches is the only one applied. Both limits belong to the range: with
  // "3.5 - 5.0", a value of exactly 5.0 is not "high".
  if (const auto m = between.match(g); m.hasMatch()) {
    if (value < m.captured(1).toDouble()) return QStringLiteral("low");
    if (value > m.captured(2).toDouble()) return QStringLiteral("high");
  } else if (const auto m2 = upTo.match(g); m2.hasMatch()) {
    if (value > m2.captured(1).toDouble()) return QStringLiteral("high");
  } else if (const auto m3 = atLeast.match(g); m3.hasMatch()) {
    if (value < m3.captured(1).toDouble()) return QStringLiteral("low");
  }
  // Reached by values inside the range and by range text that none of the patterns can read. A
  // flagged value inside its range therefore still comes out as "high".
  return fallback;
}

// Picks the wording of a badge and does not decide whether one is due: an item classified as
// "normal" also gets "High". "Borderline" is tested first because the classifier has no such
// status.
QString DesktopPrintService::abnormalBadgeLabel(const DiagnosticReportItemModel &item) {
  if (ruleTrimmed(item.resultValue).toLower().contains(QLatin1String("border"))) return QStringLiteral("Borderline");
  if (classifyResultStatus(item.resultValue, item.referenceRange, item.isAbnormal) == QLatin1String("low")) {
    return QStringLiteral("Low");
  }
  return QStringLiteral("High");
}

// Drops a discount remark from the end of the notes: "Fasting sample | Discount allowed: 50"
// becomes "Fasting sample". Notes holding nothing else become empty, which makes
// resolveEffectiveInterpretation() turn to the catalogue texts.
QString DesktopPrintService::cleanClinicalNotes(const std::optional<QString> &notes) {
  QString t = ruleTrimmed(notes);
  if (t.isEmpty()) return t;
  // The match starts at the first such bar on the last line, so several discount remarks in a row
  // go together.
  static const RX tail(QStringLiteral(R"([ \t]*\|[ \t]*discount allowed:[^\n]*$)"), RX::CaseInsensitiveOption);
  // Covers the remark without a leading bar. `^` matches only at the start of the text here, so
  // notes with other lines before the remark are kept whole.
  static const RX whole(QStringLiteral(R"(^discount allowed:[^\n]*$)"), RX::CaseInsensitiveOption);
  // `$` without the multi-line option anchors at the very end (or before a
  // final line break, which the trim removed), so only the last line is cut.
  if (const auto m = tail.match(t); m.hasMatch()) {
    t = t.left(m.capturedStart());
  } else if (whole.match(t).hasMatch()) {
    t.clear();
  }
  return unicodeTrim(t);
}

// Notes that survive the cleaning replace the catalogue texts entirely. Otherwise each report line
// contributes at most one text, chosen by its status, and the distinct texts are joined with
// spaces in report order.
QString DesktopPrintService::resolveEffectiveInterpretation(const DiagnosticReportModel &report,
                                                            const QList<TestCatalogItem> &catalog) {
  const QString notes = cleanClinicalNotes(report.clinicalNotes);
  if (!notes.isEmpty()) return notes;

  QStringList chosen;
  for (const DiagnosticReportItemModel &line : report.items) {
    // Stays null when the line has no catalogue id or the id is not in the list. Both uses below
    // check for that and then rely on the line's own data.
    const TestCatalogItem *test = nullptr;
    if (line.testCatalogId) {
      for (const TestCatalogItem &t : catalog) {
        if (t.id == *line.testCatalogId) {
          test = &t;
          break;
        }
      }
    }
    // Text stored on the report line wins over the catalogue entry. The member pointer lets one
    // lambda serve the general, low and high descriptions.
    const auto pick = [&](const std::optional<QString> &own, const std::optional<QString> TestCatalogItem::*field) {
      const QString o = ruleTrimmed(own);
      if (!o.isEmpty()) return o;
      return test ? ruleTrimmed(test->*field) : QString();
    };
    const QString general = pick(line.catalogDescription, &TestCatalogItem::description);
    const QString low = pick(line.catalogLowDescription, &TestCatalogItem::lowDescription);
    const QString high = pick(line.catalogHighDescription, &TestCatalogItem::highDescription);
    // Works on a copy, so the report line keeps its own range. With a blank range and a catalogue
    // range of "3.5 - 5.0", a result of "5.6" is still recognised as "high".
    std::optional<QString> range = line.referenceRange;
    if (ruleTrimmed(range).isEmpty()) range = test ? test->normalRange : std::nullopt;
    const QString status = classifyResultStatus(line.resultValue, range, line.isAbnormal);
    QString text;
    // A missing low or high text falls back to the general one, so an abnormal line is silent only
    // when both are empty.
    if (status == QLatin1String("low")) {
      text = low.isEmpty() ? general : low;
    } else if (status == QLatin1String("high")) {
      text = high.isEmpty() ? general : high;
    } else {
      text = general;
    }
    // Several tests may share one description; comparing the full text keeps it from being printed
    // repeatedly.
    if (!text.isEmpty() && !chosen.contains(text)) chosen << text;
  }
  return chosen.join(QLatin1Char(' '));
}

// Code, name and category are each lowered first, so the match ignores case. "Salmonella" counts
// only in the name.
bool DesktopPrintService::isWidalItem(const DiagnosticReportItemModel &item) {
  const QString code = item.testCode.value_or(QString()).toLower();
  const QString name = item.testName.toLower();
  const QString category = item.category.value_or(QString()).toLower();
  return code.contains(QLatin1String("widal")) || name.contains(QLatin1String("widal")) ||
         category.contains(QLatin1String("widal")) || name.contains(QLatin1String("salmonella"));
}

// Turns a titre into the number compared with cutoffs and columns: "1:160" gives 160 and ">1:320"
// gives 320. Zero means below the lowest dilution, and is also the answer for unreadable text.
int DesktopPrintService::widalDilutionNum(const QString &titre) {
  // Has to precede the match: "< 1:20" contains "1:20" and would otherwise count as reaching that
  // dilution.
  if (titre.contains(QLatin1Char('<'))) return 0;
  static const RX ratio(QStringLiteral(R"(1:(\d+))"));
  const auto m = ratio.match(titre);
  if (!m.hasMatch()) return 0;
  bool ok = false;
  const int n = m.captured(1).toInt(&ok);
  // A digit run too long for an int fails the conversion and counts as no titre.
  return ok ? n : 0;
}

namespace {

// The titre of each antigen (O, H, AH, BH; "< 1:20" when none is read): from
// the first line's structured remarks when it has them, else from lines
// named after an antigen and from the first line's result text.
std::array<QString, 4> readWidalTitres(const QList<DiagnosticReportItemModel> &widalItems) {
  // Requires a non-empty list; buildWidalSectionHtml() returns early on an empty one.
  const DiagnosticReportItemModel &first = widalItems.first();
  std::array<QString, 4> titres;
  titres.fill(QStringLiteral("< 1:20"));

  // Set as soon as a "widal" object is found, even one without usable entries. The result texts
  // are then ignored, and antigens left out keep "< 1:20".
  bool structured = false;
  const QString remarks = ruleTrimmed(first.remarks);
  if (remarks.startsWith(QLatin1Char('{'))) {
    const Json doc = parseJson(remarks.toUtf8());
    const Json &widal = jsonAt(doc, "widal");
    if (doc.is_object() && widal.is_object()) {
      structured = true;
      for (int i = 0; i < 4; ++i) {
        const Json &v = jsonAt(widal, kAntigens[i].key);
        if (v.is_null()) continue;
        const QString t = unicodeTrim(jsonTextForm(v));
        if (!t.isEmpty()) titres[i] = t;
      }
    }
  }

  if (!structured) {
    static const RX nameO(QStringLiteral(R"(typhi\s*'?o)"), RX::CaseInsensitiveOption);
    static const RX nameH(QStringLiteral(R"(typhi\s*'?h)"), RX::CaseInsensitiveOption);
    static const RX nameAH(QStringLiteral(R"(paratyphi\s*'?ah)"), RX::CaseInsensitiveOption);
    static const RX nameBH(QStringLiteral(R"(paratyphi\s*'?bh)"), RX::CaseInsensitiveOption);
    bool byName = false;
    for (const DiagnosticReportItemModel &line : widalItems) {
      const QString result = ruleTrimmed(line.resultValue);
      if (result.isEmpty()) continue;
      const QString &name = line.testName;
      // -1 means the name matches no antigen; such a line leaves the titres alone and does not set
      // `byName`.
      int antigen = -1;
      if (nameO.match(name).hasMatch()) {
        antigen = 0;
      } else if (nameH.match(name).hasMatch() && !name.contains(QLatin1String("paratyphi"), Qt::CaseInsensitive)) {
        antigen = 1;
      } else if (nameAH.match(name).hasMatch()) {
        antigen = 2;
      } else if (nameBH.match(name).hasMatch()) {
        antigen = 3;
      }
      if (antigen >= 0) {
        // A later line for the same antigen replaces an earlier one. The result is stored as
        // typed, and widalDilutionNum() extracts the number afterwards.
        titres[antigen] = result;
        byName = true;
      }
    }

    const QString text = first.resultValue.value_or(QString());
    // The antigen, up to ten non-digits, then the titre ("<1:20", "1 : 80"
    // is not a titre, "1:160" is). The lazy gap lets "<" or ">" join the titre.
    static const RX inText[] = {
        RX(QStringLiteral(R"((?:typhi\s*'?\s*o\s*'?|'o'|o)[^0-9]{1,10}?([<>]?\s*1:\d+))"), RX::CaseInsensitiveOption),
        RX(QStringLiteral(R"((?:typhi\s*'?\s*h\s*'?|'h'|h)[^0-9]{1,10}?([<>]?\s*1:\d+))"), RX::CaseInsensitiveOption),
        RX(QStringLiteral(R"((?:paratyphi\s*'?\s*ah\s*'?|'ah'|ah)[^0-9]{1,10}?([<>]?\s*1:\d+))"),
           RX::CaseInsensitiveOption),
        RX(QStringLiteral(R"((?:paratyphi\s*'?\s*bh\s*'?|'bh'|bh)[^0-9]{1,10}?([<>]?\s*1:\d+))"),
           RX::CaseInsensitiveOption),
    };
    static const RX blanks(QStringLiteral(R"(\s+)"));
    // Runs after the pass over the names, so a titre beside an antigen in the first line's text
    // takes precedence. "O 1:80, H 1:160" sets slots 0 and 1. The capture can include blanks, as
    // in "O: < 1:20", hence their removal.
    for (int i = 0; i < 4; ++i) {
      const auto m = inText[i].match(text);
      if (m.hasMatch()) titres[i] = m.captured(1).remove(blanks);
    }

    static const RX bare(QStringLiteral(R"([<>]?\s*1:\d+)"));
    const auto bm = bare.match(text);
    const bool noOorH =
        !text.contains(QLatin1Char('o'), Qt::CaseInsensitive) && !text.contains(QLatin1Char('h'), Qt::CaseInsensitive);
    // A bare titre stands for O and H only when no line named its antigen:
    // with one line per antigen, the first line's "1:80" is the O titre and
    // must not overwrite the H line's own result.
    if (!byName && !text.isEmpty() && noOorH && bm.hasMatch()) {
      titres[0] = titres[1] = bm.captured(0).remove(blanks);
    } else if (first.isAbnormal && !text.contains(QLatin1String("1:"))) {
      // An abnormal result with no titre, such as "Positive", is shown as 1:160. That equals the
      // cutoff of O and H, so both rows become Reactive.
      titres[0] = titres[1] = QStringLiteral("1:160");
    }
  }

  return titres;
}

// One antigen's row: a mark under each dilution its titre reaches (red once
// it is significant), the titre, and whether it reacts.
QString widalRow(const WidalAntigen &antigen, const QString &titre, int dilution) {
  using P = DesktopPrintService;
  // The cutoff itself is significant: 1:80 is Reactive for AH, but for O it stays under 160 and
  // ends up Borderline.
  const bool significant = dilution >= antigen.cutoff;
  const QString red = ErpHue::css(ErpHue::red600);
  QString row = QStringLiteral("<tr><td style=\"text-align:left;font-weight:600;\">") +
                P::esc(QString::fromUtf8(antigen.label)) + QStringLiteral("</td>");
  for (const int col : kDilutions) {
    // A titre of 160 marks the columns 20 to 160 and leaves 320 with a dash; zero marks none.
    if (dilution >= col) {
      row += QStringLiteral("<td style=\"text-align:center;font-weight:800;color:") +
             (significant ? red : ErpHue::css(ErpHue::slate900)) + QStringLiteral(";\">+</td>");
    } else {
      row += QStringLiteral("<td style=\"text-align:center;color:") + ErpHue::css(ErpHue::slate400) +
             QStringLiteral(";\">&ndash;</td>");
    }
  }
  // The titre can be text typed by a user and often holds "<", so it is escaped before it enters
  // the markup.
  row += QStringLiteral("<td style=\"text-align:center;font-weight:800;") +
         (significant ? QStringLiteral("color:") + red + QStringLiteral(";") : QString()) + QStringLiteral("\">") +
         P::esc(titre) + QStringLiteral("</td>");
  QString status;
  if (significant) {
    // Zero is tested after significance, which leaves the last branch for titres that were read
    // but lie under the cutoff.
    status = QStringLiteral("<span style=\"color:") + red + QStringLiteral(";font-weight:700;\">Reactive</span>");
  } else if (dilution == 0) {
    status = QStringLiteral("<span style=\"color:") + ErpHue::css(ErpHue::slate500) +
             QStringLiteral(";\">Non-Reactive</span>");
  } else {
    status = QStringLiteral("<span style=\"color:") + ErpHue::css(ErpHue::amber700) +
             QStringLiteral(";font-weight:700;\">Borderline</span>");
  }
  return row + QStringLiteral("<td style=\"text-align:right;\">") + status + QStringLiteral("</td></tr>\n");
}

} // namespace

QString DesktopPrintService::buildWidalSectionHtml(const QList<DiagnosticReportItemModel> &widalItems) {
  if (widalItems.isEmpty()) return QString();
  const std::array<QString, 4> titres = readWidalTitres(widalItems);
  // The first line's flag seeds the verdict, so the section can read Reactive although no single
  // row reaches its cutoff.
  bool reactive = widalItems.first().isAbnormal;
  QString rows;
  for (int i = 0; i < 4; ++i) {
    const int dilution = widalDilutionNum(titres[i]);
    if (dilution >= kAntigens[i].cutoff) reactive = true;
    rows += widalRow(kAntigens[i], titres[i], dilution);
  }
  const QString verdict = reactive ? QStringLiteral("<strong style=\"color:") + ErpHue::css(ErpHue::red600) +
                                         QStringLiteral(";\">Reactive (Positive)</strong>")
                                   : QStringLiteral("<strong style=\"color:") + ErpHue::css(ErpHue::green600) +
                                         QStringLiteral(";\">Non-Reactive (Negative)</strong>");

  // Both values go through one arg() call. Chained calls would scan the inserted rows again and
  // replace any "%1" contained in a titre. The percent signs in the widths are not followed by a
  // digit, so they stay as they are.
  return QStringLiteral(
             "<div class=\"widal-matrix-section\">\n"
             "<div class=\"widal-head\"><div><div class=\"widal-title\">WIDAL TEST (ENTERIC FEVER)</div>"
             "<div class=\"widal-method\">Method: Slide &amp; Tube Agglutination</div></div>"
             "<div class=\"widal-result\">Result: %1</div></div>\n"
             "<table class=\"widal-table\"><thead><tr>"
             "<th style=\"width:34%;text-align:left;\">Antigen</th>"
             "<th style=\"width:7%;\">1:20</th><th style=\"width:7%;\">1:40</th><th style=\"width:7%;\">1:80</th>"
             "<th style=\"width:7%;\">1:160</th><th style=\"width:7%;\">1:320</th>"
             "<th style=\"width:15%;\">Titre</th><th style=\"width:16%;text-align:right;\">Status</th>"
             "</tr></thead>\n<tbody>\n%2</tbody></table>\n"
             "<div class=\"widal-note\"><strong>Cut-off Reference:</strong> S. Typhi 'O' / 'H' &ge; 1:160 and "
             "S. Paratyphi 'AH' / 'BH' &ge; 1:80 are considered significant. Please correlate clinically.</div>\n"
             "</div>\n")
      .arg(verdict, rows);
}
