#pragma once
// The printed pages' colours, all from the program's hue scale
// (models/hue_scale.h): their style sheets name a colour by its hue
// ("color:$slate900;"), and the few colours a page writes into its text come
// from here.
#include "models/hue_scale.h"

#include <QString>

namespace PrintPalette {
// `css` with every `$name` of a hue written as its CSS colour ("$white" is
// "#fff"), and `$name@alpha` as that hue seen through ("$slate900@.12" is
// "rgba(15,23,42,.12)"); a `$` not followed by a hue's name is left as it is.
QString withHues(const char *css);

// The colour of a bill's payment status as the server names it: paid green,
// partial yellow, anything else red.
QString paymentStatus(const QString &status);
} // namespace PrintPalette
