// The hue scale's CSS texts and names, and the addresses built from the
// lab's server address.
#include "models/hue_scale.h"
#include "models/lab_links.h"

#include <gtest/gtest.h>

// css() drops the alpha byte and writes the remaining red, green and blue bytes as lower-case hex,
// using the three-digit form only when that loses nothing.
TEST(HueScale, CssTextAndNames) {
  EXPECT_EQ(ErpHue::css(ErpHue::green600), "#16a34a");
  EXPECT_EQ(ErpHue::css(ErpHue::white), "#fff"); // every pair one digit twice
  EXPECT_EQ(ErpHue::css(ErpHue::black), "#000");
  EXPECT_EQ(ErpHue::css(0x80112233), "#123"); // the alpha plays no part
  // One pair with two different digits, here fe, is enough to keep all six, even though 00 and 66
  // could each shrink.
  EXPECT_EQ(ErpHue::css(0xFF0066FE), "#0066fe");
  EXPECT_EQ(ErpHue::css(0xFF00000A), "#00000a");
  EXPECT_EQ(ErpHue::byName(u"slate900"), ErpHue::slate900);
  EXPECT_EQ(ErpHue::byName(u"brand"), ErpHue::brand);
  // A name has to match in full; the start of slate900 finds nothing.
  EXPECT_EQ(ErpHue::byName(u"slate90"), std::nullopt);
  EXPECT_EQ(ErpHue::byName(u""), std::nullopt);
}

TEST(LabLinks, BaseAndVerifyPage) {
  // The trailing slashes can only be dropped once the blank behind them is gone.
  EXPECT_EQ(LabLinks::base(" https://lab.example// "), "https://lab.example");
  EXPECT_EQ(LabLinks::base("https://lab.example"), "https://lab.example");
  EXPECT_EQ(LabLinks::base(""), "");
  EXPECT_EQ(LabLinks::verifyReport("https://lab.example/", QString(" tok1 ")),
            "https://lab.example/verify-report/tok1");
  // A blank token counts as no token, so no address ending in a bare verify-report/ is built.
  EXPECT_EQ(LabLinks::verifyReport("https://lab.example", QString("  ")), std::nullopt);
  EXPECT_EQ(LabLinks::verifyReport("https://lab.example", std::nullopt), std::nullopt);
  EXPECT_EQ(LabLinks::verifyReportPdf("https://lab.example//", QString("tok1")),
            "https://lab.example/verify-report/tok1/pdf");
  EXPECT_EQ(LabLinks::verifyReportPdf("https://lab.example", QString(" ")), std::nullopt);
  EXPECT_EQ(LabLinks::reportPage(" https://lab.example/ ", 42), "https://lab.example/lab/reports/42");
}
