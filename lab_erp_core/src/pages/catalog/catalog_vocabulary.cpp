/*
 * Holds fixed word lists and a lookup table, and hands them out by const reference. Each list is a
 * function-local static, built on the first call that needs it and shared by later callers, so a
 * call costs no copy and no set-up order is needed. The eight texts from defaultCategories() are
 * also the keys of the table in suggestionsFor(), which ties the two together: picking a category
 * from the first list leads to its sub-category suggestions in the second. The specimen types,
 * methods and method placeholder stand alone and have no link to a category.
 */
#include "pages/catalog/catalog_vocabulary.h"

#include <QHash>

namespace CatalogVocabulary {

// These texts double as lookup keys for suggestionsFor(), which compares them exactly. Renaming
// one here without renaming its key there leaves that category with an empty suggestion list, and
// nothing reports the mismatch. The order here is the order callers receive.
const QStringList &defaultCategories() {
  static const QStringList list{
      QStringLiteral("Hematology"), QStringLiteral("Biochemistry"), QStringLiteral("Endocrinology"),
      QStringLiteral("Serology"),   QStringLiteral("Microbiology"), QStringLiteral("Histopathology"),
      QStringLiteral("Cytology"),   QStringLiteral("Immunology"),
  };
  return list;
}

// Some entries differ only in a detail, such as "Serum" and "Serum (12h Fasting)", or in word
// order, such as the two midstream urine texts. They are separate strings, so a comparison by text
// treats them as different choices; merging two of them would leave a test that holds the dropped
// text without an equal entry in this list.
const QStringList &specimenTypes() {
  static const QStringList list{
      QStringLiteral("EDTA Whole Blood"),
      QStringLiteral("EDTA Whole Blood (Purple Top)"),
      QStringLiteral("Serum"),
      QStringLiteral("Serum (Yellow / Red Top)"),
      QStringLiteral("Serum (12h Fasting)"),
      QStringLiteral("Serum / Plasma"),
      QStringLiteral("Plasma"),
      QStringLiteral("Fluoride Plasma"),
      QStringLiteral("Fluoride Plasma (Grey Top)"),
      QStringLiteral("Clean-Catch Midstream Urine"),
      QStringLiteral("Midstream Clean-Catch Urine"),
      QStringLiteral("24-Hour Urine"),
      QStringLiteral("Fresh Stool Specimen"),
      QStringLiteral("Fresh Stool Sample"),
      QStringLiteral("Sodium Citrate Whole Blood"),
      QStringLiteral("Sodium Citrate / EDTA Blood"),
      QStringLiteral("Sodium Citrate Plasma (Blue Top)"),
      QStringLiteral("Sputum Specimen"),
      QStringLiteral("Deep Productive Early Morning Sputum"),
      QStringLiteral("Throat / Nasal Swab"),
      QStringLiteral("Pus / Wound Swab"),
      QStringLiteral("Cervical Smear"),
      QStringLiteral("Cervical Smear / ThinPrep"),
      QStringLiteral("10% Formalin-Fixed Tissue"),
      QStringLiteral("CSF (Cerebrospinal Fluid)"),
      QStringLiteral("Blood Culture Bottle (Sterile)"),
      QStringLiteral("Semen Sample (3-5 Days Abstinence)"),
      QStringLiteral("Skin Scraping / Nail Clipping"),
  };
  return list;
}

// The placeholder is not an entry of methods(), so a drop-down that offers "no method" has to add
// it in front itself. It is display text only: the editor state keeps an empty method for that
// choice. Code that must recognise the placeholder should compare with this function's result,
// since a retyped copy could differ in the dashes or spacing.
const QString &methodPlaceholder() {
  static const QString text = QStringLiteral("— Select Method / Analyzer (Optional) —");
  return text;
}

// Like the specimen types, this list keeps variants of similar wording as separate entries, for
// example "ECLIA / CLIA" beside "CLIA (Chemiluminescence)". Entries are plain text with no
// identifier behind them, so changing the wording of one makes it a different choice.
const QStringList &methods() {
  static const QStringList list{
      QStringLiteral("5-Part Automated Hematology Analyzer"),
      QStringLiteral("3-Part Automated Hematology Analyzer"),
      QStringLiteral("Automated Chemistry Analyzer (Photometric)"),
      QStringLiteral("Automated Photometric / Spectrophotometry"),
      QStringLiteral("Chemiluminescence Immunoassay (CLIA)"),
      QStringLiteral("CLIA (Chemiluminescence)"),
      QStringLiteral("ECLIA / CLIA"),
      QStringLiteral("Enzymatic UV / Kinetic & ISE"),
      QStringLiteral("Enzymatic Colorimetric"),
      QStringLiteral("Enzymatic CHOD-PAP / GPO-PAP"),
      QStringLiteral("GOD-POD Enzymatic Method"),
      QStringLiteral("Ion-Selective Electrode (ISE)"),
      QStringLiteral("Kinetic UV / Jaffe / Rate Reaction"),
      QStringLiteral("High Performance Liquid Chromatography (HPLC)"),
      QStringLiteral("HPLC (High-Performance Liquid Chromatography)"),
      QStringLiteral("ELISA (Enzyme-Linked Immunosorbent Assay)"),
      QStringLiteral("4th Gen Rapid ICT / ELISA"),
      QStringLiteral("Rapid ICT / ELISA Screening"),
      QStringLiteral("Rapid ICT / CLIA"),
      QStringLiteral("Rapid Immunochromatographic Assay (ICT)"),
      QStringLiteral("Rapid Immunochromatographic Card Assay (ICT)"),
      QStringLiteral("Rapid Immunochromatographic Card Test"),
      QStringLiteral("Rapid Antigen ICT & Microscopy"),
      QStringLiteral("Rapid Plasma Reagin (RPR) Flocculation"),
      QStringLiteral("Latex Enhanced Immunoturbidimetry"),
      QStringLiteral("Particle-Enhanced Immunoturbidimetry"),
      QStringLiteral("Automated Westergren Method"),
      QStringLiteral("Slide & Quantitative Tube Agglutination"),
      QStringLiteral("Slide & Rapid Tube Agglutination"),
      QStringLiteral("Automated Strip Chemistry & Microscopy"),
      QStringLiteral("Dry Chemistry Strip & Light Microscopy"),
      QStringLiteral("Saline & Iodine Wet Mount Microscopy"),
      QStringLiteral("Differential Gram Staining Microscopy"),
      QStringLiteral("Ziehl-Neelsen (ZN) Acid Fast Stain Microscopy"),
      QStringLiteral("10-20% KOH Mount Digestion Microscopy"),
      QStringLiteral("Bethesda Papanicolaou Staining & Microscopy"),
      QStringLiteral("H&E Staining & Histopathological Microscopy"),
      QStringLiteral("Semi-Quantitative Agar Culture & Kirby-Bauer AST"),
      QStringLiteral("BACTEC Automated Continuous Culture"),
  };
  return list;
}

// Looks the category up by its exact text: "Serology" gives eight suggestions starting with the
// Widal test, while "serology" or "Serology " with a trailing space gives none. The result refers
// to static data, so callers can keep the reference while the program runs but must copy the list
// before changing it.
const QStringList &suggestionsFor(const QString &category) {
  // QHash keeps its keys in no fixed order, so the order of categories must come from
  // defaultCategories(). The order inside each list is kept and matters, because the full editor
  // moves to a category's first suggestion when the category changes. Keys must stay unique: a
  // repeated key would replace the earlier list, not extend it.
  static const QHash<QString, QStringList> table{
      {QStringLiteral("Hematology"),
       {QStringLiteral("Complete Blood Count (CBC)"), QStringLiteral("Erythrocyte Sedimentation Rate (ESR)"),
        QStringLiteral("Hemogram & Platelet Count"), QStringLiteral("Coagulation Profile (PT/INR, APTT)"),
        QStringLiteral("Peripheral Blood Smear (PBS)"), QStringLiteral("Reticulocyte Count"),
        QStringLiteral("Blood Grouping & Rh Factor"), QStringLiteral("Bleeding Time & Clotting Time (BT/CT)")}},
      {QStringLiteral("Biochemistry"),
       {QStringLiteral("Liver Function Test (LFT)"), QStringLiteral("Kidney Function Test (KFT / RFT)"),
        QStringLiteral("Lipid Profile (LIPID)"), QStringLiteral("Blood Glucose / Fasting Sugar (FBS)"),
        QStringLiteral("HbA1c (Glycated Hemoglobin)"), QStringLiteral("Routine Urine Examination (URINE-RE)"),
        QStringLiteral("Serum Electrolytes (Na+, K+, Cl-)"), QStringLiteral("Serum Uric Acid & Urea"),
        QStringLiteral("Cardiac Markers (Troponin, CK-MB)"), QStringLiteral("Pancreatic Enzymes (Amylase, Lipase)"),
        QStringLiteral("Total Serum Protein & Albumin")}},
      {QStringLiteral("Endocrinology"),
       {QStringLiteral("Thyroid Profile (TFT - T3, T4, TSH)"), QStringLiteral("Vitamin D 25-Hydroxy (VIT-D)"),
        QStringLiteral("Vitamin B12 Cyanocobalamin (VIT-B12)"), QStringLiteral("Prostate Specific Antigen (PSA)"),
        QStringLiteral("Fertility Hormones (FSH, LH, Prolactin, AMH)"), QStringLiteral("Beta-hCG Quantitative"),
        QStringLiteral("Serum Cortisol"), QStringLiteral("Fasting Serum Insulin")}},
      {QStringLiteral("Serology"),
       {QStringLiteral("Widal Agglutination Test (WIDAL)"), QStringLiteral("Dengue NS1 Antigen & IgM/IgG"),
        QStringLiteral("Malaria Antigen Rapid Card (MALARIA)"), QStringLiteral("Typhoid Rapid IgG/IgM (TYPHI)"),
        QStringLiteral("Syphilis RPR / VDRL Test (VDRL)"), QStringLiteral("Rheumatoid Factor (RF / RA Quantitative)"),
        QStringLiteral("ASO Titre (Anti-Streptolysin O)"), QStringLiteral("C-Reactive Protein (CRP)")}},
      {QStringLiteral("Microbiology"),
       {QStringLiteral("Routine Stool Examination (STOOL-RE)"), QStringLiteral("Urine Culture & Sensitivity (C/S)"),
        QStringLiteral("Blood Culture & Sensitivity"), QStringLiteral("Sputum AFB Smear & Culture"),
        QStringLiteral("Pus / Wound Swab Culture & Sensitivity"), QStringLiteral("Gram Stain Examination"),
        QStringLiteral("Fungal Smear (KOH Mount) & Culture")}},
      {QStringLiteral("Histopathology"),
       {QStringLiteral("Histopathology Small Biopsy (BIOPSY)"), QStringLiteral("Large Biopsy / Resection Specimen"),
        QStringLiteral("Endometrial / Cervical Biopsy"), QStringLiteral("Frozen Section Examination"),
        QStringLiteral("Immunohistochemistry (IHC)")}},
      {QStringLiteral("Cytology"),
       {QStringLiteral("Pap Smear Cervical Cytology (PAP)"), QStringLiteral("FNAC (Fine Needle Aspiration Cytology)"),
        QStringLiteral("Body Fluid Cytology (Pleural, Ascitic, Synovial)"), QStringLiteral("Sputum Cytology"),
        QStringLiteral("Urine Cytology")}},
      {QStringLiteral("Immunology"),
       {QStringLiteral("HIV 1 & 2 Rapid Screening (HIV)"), QStringLiteral("Hepatitis B Surface Antigen (HBsAg)"),
        QStringLiteral("Hepatitis C Virus Antibody (HCV)"), QStringLiteral("Antinuclear Antibody (ANA Screening)"),
        QStringLiteral("Immunoglobulin Profile (IgG, IgM, IgA, IgE)")}},
  };
  // An unknown category needs a list that outlives the call, because the function returns a
  // reference; returning a temporary empty list would leave the caller with a dangling one.
  static const QStringList none;
  // constFind gives access to the stored list itself. QHash::value() would return a copy, and a
  // reference to that copy would be invalid after the return.
  const auto it = table.constFind(category);
  return it == table.cend() ? none : *it;
}

} // namespace CatalogVocabulary
