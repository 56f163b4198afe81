// The fixed clinical tables of FindingsHelper: calculation-key names, the
// auto-calculated keys, default normals by test name and by test code, and
// the range keywords. Produced by a one-off extraction, not typed by hand;
// the table tests check sizes and samples, so keep them in step on any edit.
#include "services/findings_helper.h"

namespace {

// Supplies the fixed data for test-name recognition and suggested results as constant arrays, read
// through five static accessors at the end. Small arrays of accepted spellings feed the rule
// table, which ties each group to one calculation key; the auto-calculated list then picks some of
// those keys by their text. Default results sit in two independent tables, one looked up by test
// name and one by test code, and a short keyword table pairs range wording with result text.
// Everything is immutable with static lifetime, so the spans and string pointers handed out stay
// valid for the whole run and need no locking.
constexpr const char *kBilirubinTotalNames[] = {"bilirubin total"};
constexpr const char *kBilirubinDirectNames[] = {"bilirubin direct (conjugated)"};
// The bracketed part belongs to the spelling: with no containment rule for this key, plain
// "bilirubin indirect" is not listed and gets no key. The sample defaults show how the three
// bilirubin lines relate: 0.8 total less 0.2 direct leaves 0.6 indirect.
constexpr const char *kBilirubinIndirectNames[] = {"bilirubin indirect (unconjugated)"};
constexpr const char *kTotalProteinNames[] = {"total protein"};
constexpr const char *kSerumAlbuminNames[] = {"serum albumin"};
constexpr const char *kSerumGlobulinNames[] = {"serum globulin"};
// Albumin divided by globulin. The sample defaults agree with each other: 7.2 total protein less
// 4.2 albumin gives 3.0 globulin, and 4.2 / 3.0 gives 1.4.
constexpr const char *kAgRatioNames[] = {"albumin / globulin ratio (a:g)", "a:g ratio"};
// Has to stay a whole-name match, because "total cholesterol / hdl ratio" begins with the same
// words and would otherwise be taken for the measured cholesterol.
constexpr const char *kTotalCholesterolNames[] = {"total cholesterol"};
constexpr const char *kTriglyceridesNames[] = {"triglycerides", "serum triglycerides"};
constexpr const char *kHdlNames[] = {"hdl cholesterol (good)", "hdl cholesterol"};
// The default of 23 is one fifth of the default triglycerides, 115.
constexpr const char *kVldlNames[] = {"vldl cholesterol"};
constexpr const char *kCholHdlRatioNames[] = {"total cholesterol / hdl ratio", "cholesterol / hdl ratio"};
constexpr const char *kBloodUreaNames[] = {"blood urea"};
// This name contains "blood urea", the whole name of the line above, so only exact matching keeps
// the two apart. They carry different figures: the defaults are 26 for urea and 12.1 for BUN,
// about 26 / 2.14.
constexpr const char *kBunNames[] = {"blood urea nitrogen (bun)"};
constexpr const char *kHba1cNames[] = {"hba1c"};
constexpr const char *kEagNames[] = {"estimated average glucose (eag)"};
// The bare "hb" is accepted only as a whole name. As a containment text it would also catch
// "hba1c" and "hbsag"; the longer spellings here already contain "hemoglobin", the text the rule
// table searches for.
constexpr const char *kCbcHbNames[] = {"hemoglobin (hb)", "hemoglobin", "hemoglobin estimation (hb / hgb)", "hb"};
// Lines such as "rbcs (red blood cells)", whose default is "Nil" rather than a count, share words
// with these names but equal none of them, so they get no key.
constexpr const char *kCbcRbcNames[] = {"total rbc count", "rbc count", "red blood cell count"};
constexpr const char *kCbcPcvNames[] = {"packed cell volume (pcv)", "packed cell volume / hematocrit (pcv / hct)",
                                        "packed cell volume", "hematocrit", "pcv"};
constexpr const char *kCbcMcvNames[] = {"mean corpuscular volume (mcv)", "mean corpuscular volume", "mcv"};
// These spellings are prefixes of the MCHC ones ("mch" of "mchc", and the long name without
// "concentration"), so they too must be compared whole.
constexpr const char *kCbcMchNames[] = {"mean corpuscular hemoglobin (mch)", "mean corpuscular hemoglobin", "mch"};
constexpr const char *kCbcMchcNames[] = {"mchc", "mean corpuscular hemoglobin concentration"};
constexpr const char *kCbcTlcNames[] = {"total wbc count (tlc)", "total wbc count",
                                        "total leukocyte count (tlc / total wbc count)", "total leukocyte count",
                                        "tlc"};
// The four differential names and basophils are percentages of the white cell count. Each is also
// part of its absolute-count name, as "neutrophils" is of "absolute neutrophils", so a containment
// rule here would mix percentages with cell counts.
constexpr const char *kCbcNeutroNames[] = {"neutrophils"};
constexpr const char *kCbcLymphoNames[] = {"lymphocytes"};
constexpr const char *kCbcEosinoNames[] = {"eosinophils"};
constexpr const char *kCbcMonoNames[] = {"monocytes"};
constexpr const char *kCbcBasoNames[] = {"basophils"};
// Absolute counts come from the white cell count and a percentage: with the defaults, 60% of 7200
// is 4320. Both the plural and the "count" wording are listed, with and without the abbreviation,
// since a spelling not listed gets no key.
constexpr const char *kCbcAncNames[] = {"absolute neutrophils (anc)", "absolute neutrophils",
                                        "absolute neutrophil count (anc)", "absolute neutrophil count"};
constexpr const char *kCbcAlcNames[] = {"absolute lymphocytes (alc)", "absolute lymphocytes",
                                        "absolute lymphocyte count (alc)", "absolute lymphocyte count"};
constexpr const char *kCbcAecNames[] = {"absolute eosinophils (aec)", "absolute eosinophils",
                                        "absolute eosinophil count (aec)", "absolute eosinophil count"};
constexpr const char *kCbcAmcNames[] = {"absolute monocytes (amc)", "absolute monocytes",
                                        "absolute monocyte count (amc)", "absolute monocyte count"};
constexpr const char *kCbcAbcNames[] = {"absolute basophils (abc)", "absolute basophils",
                                        "absolute basophil count (abc)", "absolute basophil count"};

// Texts that veto the "hemoglobin" containment rule. "corpuscular" keeps out MCH and MCHC, and
// "urine" keeps out urine tests. Both stems "glycat" and "glycosyl" are needed, since
// "glycosylated" does not contain "glycat"; "glycated hemoglobin" without "hba1c" in its name
// therefore gets no key from either containment rule.
constexpr const char *kCbcHbExclusions[] = {"corpuscular", "glycat", "glycosyl", "urine"};

// Each row holds a key, its whole names, an optional containment text and its vetoes. The spans
// only point at the arrays above, so those must be declared first and keep static storage. A null
// containment pointer means exact names only and must be tested before use. Just two rows search
// inside names: "hba1c (glycated hemoglobin)" fits the first through "hba1c" and is kept from the
// second by "glycat".
constexpr FindingsHelper::CalcKeyRule kCalcKeyRules[] = {
    {"bilirubin_total", kBilirubinTotalNames, nullptr, {}},
    {"bilirubin_direct", kBilirubinDirectNames, nullptr, {}},
    {"bilirubin_indirect", kBilirubinIndirectNames, nullptr, {}},
    {"total_protein", kTotalProteinNames, nullptr, {}},
    {"serum_albumin", kSerumAlbuminNames, nullptr, {}},
    {"serum_globulin", kSerumGlobulinNames, nullptr, {}},
    {"ag_ratio", kAgRatioNames, nullptr, {}},
    {"total_cholesterol", kTotalCholesterolNames, nullptr, {}},
    {"triglycerides", kTriglyceridesNames, nullptr, {}},
    {"hdl", kHdlNames, nullptr, {}},
    {"vldl", kVldlNames, nullptr, {}},
    {"chol_hdl_ratio", kCholHdlRatioNames, nullptr, {}},
    {"blood_urea", kBloodUreaNames, nullptr, {}},
    {"bun", kBunNames, nullptr, {}},
    {"hba1c", kHba1cNames, "hba1c", {}},
    {"eag", kEagNames, nullptr, {}},
    {"cbc_hb", kCbcHbNames, "hemoglobin", kCbcHbExclusions},
    {"cbc_rbc", kCbcRbcNames, nullptr, {}},
    {"cbc_pcv", kCbcPcvNames, nullptr, {}},
    {"cbc_mcv", kCbcMcvNames, nullptr, {}},
    {"cbc_mch", kCbcMchNames, nullptr, {}},
    {"cbc_mchc", kCbcMchcNames, nullptr, {}},
    {"cbc_tlc", kCbcTlcNames, nullptr, {}},
    {"cbc_neutro", kCbcNeutroNames, nullptr, {}},
    {"cbc_lympho", kCbcLymphoNames, nullptr, {}},
    {"cbc_eosino", kCbcEosinoNames, nullptr, {}},
    {"cbc_mono", kCbcMonoNames, nullptr, {}},
    {"cbc_baso", kCbcBasoNames, nullptr, {}},
    {"cbc_anc", kCbcAncNames, nullptr, {}},
    {"cbc_alc", kCbcAlcNames, nullptr, {}},
    {"cbc_aec", kCbcAecNames, nullptr, {}},
    {"cbc_amc", kCbcAmcNames, nullptr, {}},
    {"cbc_abc", kCbcAbcNames, nullptr, {}},
};

// These strings must match keys in the rule table letter for letter; the compiler does not check
// it, and a misspelt key would simply never mark a line. Compare the text, not the pointers, as
// equal literals need not share an address. Inputs such as total and direct bilirubin are absent,
// while the indirect value worked out from them is listed.
constexpr const char *kAutoCalculatedKeys[] = {
    "cbc_pcv",
    "cbc_mcv",
    "cbc_mch",
    "cbc_mchc",
    "cbc_anc",
    "cbc_alc",
    "cbc_aec",
    "cbc_amc",
    "cbc_abc",
    "bilirubin_indirect",
    "serum_globulin",
    "ag_ratio",
    "vldl",
    "chol_hdl_ratio",
    "bun",
    "eag",
};

constexpr FindingsHelper::TextPair kDefaultsByName[] = {
    {"hemoglobin (hb)", "14.5"},
    {"total rbc count", "4.85"},
    {"packed cell volume (pcv)", "43.5"},
    {"mean corpuscular volume (mcv)", "89.7"},
    {"mean corpuscular hemoglobin (mch)", "29.9"},
    {"mchc", "33.3"},
    {"red cell distribution width (rdw)", "13.1"},
    {"rdw-cv", "12.8"},
    {"rdw-sd", "42.5"},
    {"mean platelet volume (mpv)", "9.3"},
    {"total wbc count", "7200"},
    {"total wbc count (tlc)", "7200"},
    {"neutrophils", "60"},
    {"lymphocytes", "31"},
    {"eosinophils", "03"},
    {"monocytes", "05"},
    {"basophils", "01"},
    {"absolute neutrophils (anc)", "4320"},
    {"absolute lymphocytes (alc)", "2232"},
    {"absolute eosinophils (aec)", "216"},
    {"absolute monocytes (amc)", "360"},
    {"absolute basophils (abc)", "72"},
    {"platelet count", "2.60"},
    {"esr (erythrocyte sedimentation rate)", "08"},
    {"bilirubin total", "0.8"},
    {"bilirubin direct (conjugated)", "0.2"},
    {"bilirubin indirect (unconjugated)", "0.6"},
    {"sgot / ast (aspartate aminotransferase)", "24"},
    {"sgpt / alt (alanine aminotransferase)", "28"},
    {"alkaline phosphatase (alp)", "82"},
    {"total protein", "7.2"},
    {"serum albumin", "4.2"},
    {"serum globulin", "3.0"},
    {"albumin / globulin ratio (a:g)", "1.4"},
    {"blood urea", "26"},
    {"blood urea nitrogen (bun)", "12.1"},
    {"serum creatinine", "0.9"},
    {"serum uric acid", "5.0"},
    {"serum sodium (na+)", "141"},
    {"serum potassium (k+)", "4.2"},
    {"serum chloride (cl-)", "102"},
    {"total cholesterol", "165"},
    {"triglycerides", "115"},
    {"hdl cholesterol (good)", "46"},
    {"ldl cholesterol (bad)", "96"},
    {"vldl cholesterol", "23"},
    {"total cholesterol / hdl ratio", "3.6"},
    {"color", "Pale Yellow"},
    {"appearance / transparency", "Clear"},
    {"reaction (ph)", "6.5"},
    {"specific gravity", "1.020"},
    {"urine protein / albumin", "Nil"},
    {"urine sugar / glucose", "Nil"},
    {"ketone bodies", "Negative"},
    {"pus cells (leukocytes)", "1 - 2"},
    {"rbcs (red blood cells)", "Nil"},
    {"epithelial cells", "Few"},
    {"casts & crystals", "Not Seen"},
    {"total triiodothyronine (t3)", "120"},
    {"total thyroxine (t4)", "8.4"},
    {"thyroid stimulating hormone (tsh)", "2.10"},
    {"free triiodothyronine (ft3)", "3.1"},
    {"free thyroxine (ft4)", "1.25"},
    {"thyroid stimulating hormone (tsh - ultra-sensitive)", "2.10"},
    {"serum iron", "95"},
    {"total iron binding capacity (tibc)", "310"},
    {"uibc (unsaturated iron binding capacity)", "215"},
    {"transferrin saturation", "30.6"},
    {"serum amylase", "62"},
    {"serum lipase", "34"},
    {"luteinizing hormone (lh)", "4.5"},
    {"follicle stimulating hormone (fsh)", "5.2"},
    {"dengue ns1 antigen", "Negative"},
    {"dengue igm antibody", "Negative"},
    {"dengue igg antibody", "Negative"},
    {"serum bicarbonate (hco3-)", "24.5"},
    {"fasting blood sugar (fbs)", "88"},
    {"post prandial blood sugar (ppbs)", "118"},
    {"hba1c (glycated hemoglobin)", "5.4"},
    {"estimated average glucose (eag)", "108"},
    {"urine sugar (fasting)", "Nil"},
    {"prothrombin time (pt)", "12.4"},
    {"inr (international normalized ratio)", "1.0"},
    {"control time (pt)", "12.0"},
    {"activated partial thromboplastin time (aptt)", "30.5"},
    {"troponin-i quantitative", "0.01"},
    {"ck-mb (creatine kinase-mb)", "14"},
    {"cpk total (creatine kinase)", "110"},
    {"lactate dehydrogenase (ldh)", "185"},
    {"sgot / ast", "24"},
    {"serum calcium (total)", "9.4"},
    {"serum phosphorus", "3.5"},
    {"rheumatoid factor (ra / rf)", "6.5"},
    {"c-reactive protein (crp quantitative)", "1.8"},
    {"esr (westergren)", "08"},
    {"vitamin d3 (25-hydroxy)", "42"},
    {"vitamin b12 (cyanocobalamin)", "460"},
    {"hiv 1 & 2 antibodies", "Non-Reactive"},
    {"hbsag (hepatitis b surface antigen)", "Non-Reactive"},
    {"hcv antibody (hepatitis c)", "Non-Reactive"},
    {"vdrl / rpr (syphilis serology)", "Non-Reactive"},
    {"consistency", "Formed"},
    {"mucus", "Nil"},
    {"occult blood", "Negative"},
    {"reducing substances", "Nil"},
    {"ova / cysts / parasites", "Not Seen"},
    {"volume", "3.0"},
    {"total sperm count", "55"},
    {"rapid progressive motility (pr)", "48"},
    {"non-progressive motility (np)", "14"},
    {"immotile spermatozoa", "38"},
    {"normal morphology", "12"},
    {"fasting blood sugar", "88"},
    {"blood glucose fasting (fbs - 8 to 10 hrs fasting)", "88"},
    {"blood glucose post prandial (ppbs - 2 hrs after meal)", "118"},
    {"blood glucose random (rbs)", "105"},
    {"hba1c", "5.4"},
    {"hba1c (glycosylated hemoglobin) with estimated average glucose (eag)", "5.4"},
    {"erythrocyte sedimentation rate", "08"},
    {"c-reactive protein", "1.8"},
    {"vitamin d 25-hydroxy", "42"},
    {"vitamin d (25-hydroxy vitamin d total)", "42"},
    {"vitamin b12 cyanocobalamin", "460"},
    {"prostate specific antigen", "1.2"},
    {"malaria antigen rapid", "Negative"},
    {"typhoid igg/igm rapid", "Negative"},
    {"hiv 1 & 2 rapid antibody", "Non-Reactive"},
    {"hepatitis b surface antigen", "Non-Reactive"},
    {"hepatitis c virus antibody", "Non-Reactive"},
    {"syphilis rpr/vdrl", "Non-Reactive"},
    {"pap smear cytology", "Negative (NILM)"},
    {"histopathology small biopsy", "Benign / No malignancy seen"},
    {"pus cells", "Nil"},
    {"red blood cells (rbcs)", "Nil"},
    {"liquefaction time", "20"},
};

// Codes are stored in upper case, so a lookup must upper-case its text first. They need whole
// comparison: "HS-CRP" (0.8) contains "CRP" (1.8). Aliases such as "HB" and "CBC-HB" are separate
// rows to be edited together. Some figures differ from the table by name, for example 180 here
// against 216 there for the absolute eosinophils, so the table consulted first decides the
// suggestion.
constexpr FindingsHelper::TextPair kDefaultsByCode[] = {
    {"FBS", "88"},
    {"PPBS", "118"},
    {"RBS", "105"},
    {"HBA1C", "5.4"},
    {"CRP", "1.8"},
    {"CRP-Q", "1.8"},
    {"HS-CRP", "0.8"},
    {"ESR", "08"},
    {"CBC-ESR", "08"},
    {"CBC-HB", "14.5"},
    {"HB", "14.5"},
    {"CBC-TLC", "7200"},
    {"CBC-PLT", "2.60"},
    {"CBC-PCV", "43.5"},
    {"CBC-RBC", "4.85"},
    {"CBC-AEC", "180"},
    {"AEC", "180"},
    {"CBC-ANC", "4200"},
    {"CBC-ALC", "2100"},
    {"CBC-AMC", "450"},
    {"CBC-RETIC", "1.2"},
    {"RETIC", "1.2"},
    {"DDIMER", "220"},
    {"PSA", "1.2"},
    {"VIT-D", "42"},
    {"VIT-B12", "460"},
    {"FERRITIN", "95"},
    {"TSH", "2.10"},
    {"BHCG", "1.2"},
    {"PROLACTIN", "10.5"},
    {"TESTOST", "480"},
    {"CORTISOL", "12.4"},
    {"SGPT", "28"},
    {"SGOT", "24"},
    {"ALP", "82"},
    {"S-CREAT", "0.9"},
    {"S-UREA", "26"},
    {"S-URIC", "5.0"},
    {"S-CALCIUM", "9.4"},
    {"S-PHOS", "3.5"},
    {"S-MAG", "2.0"},
    {"S-ALB", "4.2"},
    {"TROP-I", "0.01"},
    {"CPK-NAC", "110"},
    {"LDH", "185"},
    {"PTINR", "12.4"},
    {"APTT", "30.5"},
    {"RA-FACTOR", "6.5"},
    {"ASO-TITRE", "85"},
    {"DENGUE", "Negative"},
    {"DENGUE-NS1", "Negative"},
    {"DENGUE-AB", "Negative"},
    {"MALARIA", "Negative"},
    {"MALARIA-AG", "Negative"},
    {"MP-SMEAR", "No Malarial Parasites Seen"},
    {"TYPHI", "Negative"},
    {"TYPHIDOT", "Negative"},
    {"HIV", "Non-Reactive"},
    {"HIV-SCREEN", "Non-Reactive"},
    {"HBSAG", "Non-Reactive"},
    {"HCV", "Non-Reactive"},
    {"HCV-AB", "Non-Reactive"},
    {"VDRL", "Non-Reactive"},
    {"VDRL-RPR", "Non-Reactive"},
    {"UPT", "Negative"},
    {"STOOL-OB", "Negative"},
    {"SPUTUM-AFB", "Negative"},
    {"URINE-CS", "No significant bacterial growth"},
    {"BLOOD-CS", "Sterile"},
    {"GRAM-STAIN", "No pathogenic organisms seen"},
    {"KOH-MOUNT", "Negative"},
    {"PAP", "Negative (NILM)"},
    {"BIOPSY", "Benign / No malignancy seen"},
    {"BLDGRP", "O Positive"},
};

// The lower-case key is the wording to look for, the second text the result in its display form.
// Row order matters to a reader that searches by containment and takes the first hit: "negative
// (nilm)" contains both "negative" and "nil", and the earlier row gives "Negative".
constexpr FindingsHelper::TextPair kRangeKeywords[] = {
    {"non-reactive", "Non-Reactive"}, {"negative", "Negative"}, {"sterile", "Sterile"},
    {"not seen", "Not Seen"},         {"nil", "Nil"},           {"normal", "Normal"},
};

} // namespace

// Arrays in the unnamed namespace cannot be named from other source files, so these accessors are
// the way in. Each returns a small view by value that copies no rows and carries its own length;
// there is no end marker to look for, so loop over the span.
std::span<const FindingsHelper::CalcKeyRule> FindingsHelper::calcKeyRules() { return kCalcKeyRules; }
std::span<const char *const> FindingsHelper::autoCalculatedKeys() { return kAutoCalculatedKeys; }
// The two default tables share one row type but not one letter case, so a key prepared for one
// will generally miss in the other.
std::span<const FindingsHelper::TextPair> FindingsHelper::defaultsByName() { return kDefaultsByName; }
std::span<const FindingsHelper::TextPair> FindingsHelper::defaultsByCode() { return kDefaultsByCode; }
std::span<const FindingsHelper::TextPair> FindingsHelper::rangeKeywords() { return kRangeKeywords; }
