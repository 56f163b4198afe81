#pragma once
// The colour family of a catalogue category, chosen by keywords in its
// lower-cased name, first match wins: "hemat", "bio", "chem", "sero",
// "micro", "endo", "thyroid", "histo". The screens turn a tone into a colour.
#include <QString>

enum class CatalogCategoryTone { hematology, chemistry, serology, microbiology, endocrinology, histopathology, other };

CatalogCategoryTone catalogCategoryTone(const QString &category);
