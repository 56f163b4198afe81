/*
 * Supplies the selectable values of the entry form and answers which of them a stored text
 * matches. Each list is a function-local static, built on first use and handed out by reference,
 * so callers share one unchanging copy for the life of the program. The membership checks read the
 * same lists the selectors show, which keeps a stored title or proof type from passing when it
 * cannot be displayed.
 */
#include "pages/entry/entry_choices.h"

namespace {
// For lists whose stored value and shown text are identical; entries that differ are added by hand
// before or instead of this.
QList<TestEntryChoice> same(const QStringList &values) {
  QList<TestEntryChoice> out;
  for (const QString &v : values) out.append({v, v});
  return out;
}
// Compares the stored value, not the shown text, exactly and with case: "mr." is not found where
// "Mr." is listed.
bool hasValue(const QList<TestEntryChoice> &choices, const QString &value) {
  for (const TestEntryChoice &c : choices)
    if (c.value == value) return true;
  return false;
}
} // namespace

const QList<TestEntryChoice> &TestEntryChoices::titles() {
  static const QList<TestEntryChoice> v = [] {
    // The empty value comes first and is a real choice, so isTitle("") is true and a patient
    // without a title stays valid.
    QList<TestEntryChoice> out{{QString(), QStringLiteral("--")}};
    out.append(same({QStringLiteral("Mr."), QStringLiteral("Mrs."), QStringLiteral("Shri."), QStringLiteral("Smt."),
                     QStringLiteral("Miss."), QStringLiteral("Master"), QStringLiteral("Kumari"), QStringLiteral("Dr."),
                     QStringLiteral("Dr. (Mrs.)"), QStringLiteral("B/O"), QStringLiteral("Baby")}));
    return out;
  }();
  return v;
}

const QStringList &TestEntryChoices::genders() {
  static const QStringList v{QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")};
  return v;
}

const QStringList &TestEntryChoices::visitTypes() {
  static const QStringList v{QStringLiteral("OPD / Walk-In"), QStringLiteral("IPD"), QStringLiteral("Emergency"),
                             QStringLiteral("Home Collection"), QStringLiteral("B2B Referral")};
  return v;
}

const QStringList &TestEntryChoices::sources() {
  static const QStringList v{QStringLiteral("Inside"), QStringLiteral("Outside"), QStringLiteral("Home Collection"),
                             QStringLiteral("Camp"), QStringLiteral("Corporate")};
  return v;
}

const QList<TestEntryChoice> &TestEntryChoices::idProofTypes() {
  static const QList<TestEntryChoice> v = [] {
    // As with titles, the empty value is a member, so isIdProofType("") is true.
    QList<TestEntryChoice> out{{QString(), QStringLiteral("-- None --")}};
    out.append(same({QStringLiteral("Aadhaar"), QStringLiteral("PAN"), QStringLiteral("Voter ID"),
                     QStringLiteral("Driving License"), QStringLiteral("Passport"), QStringLiteral("ABHA"),
                     QStringLiteral("Other")}));
    return out;
  }();
  return v;
}

const QStringList &TestEntryChoices::collectionStatuses() {
  static const QStringList v{QStringLiteral("Collected at Lab"), QStringLiteral("Pending Collection"),
                             QStringLiteral("Home Collection")};
  return v;
}

const QStringList &TestEntryChoices::specimenTypes() {
  static const QStringList v{
      QStringLiteral("Whole Blood / EDTA"), QStringLiteral("Serum / SST"), QStringLiteral("Urine"),
      QStringLiteral("Plasma / Fluoride"),  QStringLiteral("Stool"),       QStringLiteral("Swab")};
  return v;
}

const QList<TestEntryChoice> &TestEntryChoices::paymentModes() {
  // The first text is what gets stored and sent, the second is the label. Changing a label is
  // harmless to saved entries; changing a value is not.
  static const QList<TestEntryChoice> v{{QStringLiteral("Cash"), QStringLiteral("Cash")},
                                        {QStringLiteral("UPI"), QStringLiteral("UPI")},
                                        {QStringLiteral("Card"), QStringLiteral("Card")},
                                        {QStringLiteral("Bank Transfer"), QStringLiteral("Bank")},
                                        {QStringLiteral("Due"), QStringLiteral("Due")}};
  return v;
}

const QList<int> &TestEntryChoices::quickDiscounts() {
  static const QList<int> v{0, 5, 10, 15, 20, 50};
  return v;
}

bool TestEntryChoices::isTitle(const QString &title) { return hasValue(titles(), title); }

bool TestEntryChoices::isIdProofType(const QString &type) { return hasValue(idProofTypes(), type); }

// Matches the exact title text, so a new or renamed title in titles() must be added here too if it
// implies a gender. An empty result means "no opinion", and onTitleChanged then leaves the chosen
// gender alone. "Dr. (Mrs.)" gives Female while plain "Dr." gives nothing.
std::optional<QString> TestEntryChoices::genderForTitle(const QString &title) {
  static const QStringList male{QStringLiteral("Mr."), QStringLiteral("Shri."), QStringLiteral("Master")};
  static const QStringList female{QStringLiteral("Mrs."), QStringLiteral("Smt."), QStringLiteral("Miss."),
                                  QStringLiteral("Kumari"), QStringLiteral("Dr. (Mrs.)")};
  if (male.contains(title)) return QStringLiteral("Male");
  if (female.contains(title)) return QStringLiteral("Female");
  return std::nullopt;
}
