/*
 * Builds the referral selector's choices and resolves the stored referral against them. Every
 * choice's value is the trimmed name itself, or "Self", so build, selected and closedText agree by
 * comparing plain strings.
 */
#include "pages/entry/referral_choices.h"

#include <QSet>

namespace {
const QString kSelf = QStringLiteral("Self");

QString detailOf(const ReferralDoctorModel &d) {
  QStringList parts;
  for (const std::optional<QString> &p : {d.specialization, d.clinicHospitalName})
    if (p && !p->trimmed().isEmpty()) parts << p->trimmed();
  return parts.join(QStringLiteral(" • "));
}
} // namespace

QList<ReferralChoice> ReferralChoices::build(const QList<ReferralDoctorModel> &doctors, const QString &referredBy) {
  QList<ReferralChoice> out;
  out.append({kSelf, QStringLiteral("Self (Direct Walk-In)"), true, std::nullopt, false});
  // Seeded with "Self", so neither a doctor nor a current referral of that name adds a second such
  // line.
  QSet<QString> listed{kSelf};
  for (const ReferralDoctorModel &d : doctors) {
    // Skipped before the name is noted, so an inactive doctor does not block a later active one of
    // the same name.
    if (!d.isActive) continue;
    const QString name = d.name.trimmed();
    if (name.isEmpty() || listed.contains(name)) continue;
    listed.insert(name);
    ReferralChoice c{name, name, false, std::nullopt, false};
    const QString detail = detailOf(d);
    // Only the shown text gets the detail, as in "A. Rao (Cardiology • City Clinic)"; the value
    // stays the bare name.
    if (!detail.isEmpty()) c.text += QStringLiteral(" (") + detail + QLatin1Char(')');
    // The first active doctor of a name is the one a choice stands for.
    if (d.commissionPercentage > 0 || d.fixedRatePerTest > 0) {
      c.badge = d.commissionLabel();
      c.badgeFixed = d.isFixedRate();
    }
    out.append(std::move(c));
  }
  const QString current = referredBy.trimmed();
  // Added without detail or badge, as no active doctor stands behind it.
  if (!current.isEmpty() && !listed.contains(current)) out.append({current, current, false, std::nullopt, false});
  return out;
}

QString ReferralChoices::selected(const QList<ReferralChoice> &choices, const QString &referredBy) {
  for (const ReferralChoice &c : choices)
    if (c.value == referredBy) return referredBy;
  return kSelf;
}

QString ReferralChoices::closedText(const QString &value) {
  return value == kSelf ? QStringLiteral("Self (Direct Walk-In)") : value;
}
