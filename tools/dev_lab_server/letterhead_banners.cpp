/*
 * Builds two fixed SVG images as raw string literals, returning a fresh string on each call with
 * no input or shared state. The server's GET handlers send them unchanged as image/svg+xml, so
 * each text must stay a complete SVG document by itself.
 */
#include "letterhead_banners.h"

namespace devlab {

// Later shapes paint over earlier ones, so the background rect must come first. The cross is
// centred on the circle at (88, 70): the upright bar spans x 80 to 96, the other y 62 to 78. Move
// all three together.
std::string letterheadHeaderSvg() {
  return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="150" viewBox="0 0 1200 150">
<defs>
<linearGradient id="band" x1="0" y1="0" x2="1" y2="0">
<stop offset="0" stop-color="#0b3d91"/><stop offset="1" stop-color="#1d72d8"/>
</linearGradient>
</defs>
<rect width="1200" height="150" fill="url(#band)"/>
<rect y="140" width="1200" height="10" fill="#f59e0b"/>
<circle cx="88" cy="70" r="50" fill="#ffffff"/>
<rect x="80" y="36" width="16" height="68" rx="3" fill="#d7263d"/>
<rect x="54" y="62" width="68" height="16" rx="3" fill="#d7263d"/>
<text x="165" y="72" font-family="Arial, Helvetica, sans-serif" font-size="50" font-weight="bold" fill="#ffffff">DEMO PATHOLOGY LAB</text>
<text x="167" y="112" font-family="Arial, Helvetica, sans-serif" font-size="24" fill="#dbeafe">Accurate Diagnostics &#8226; NABL Accredited Laboratory</text>
<text x="1165" y="50" text-anchor="end" font-family="Arial, Helvetica, sans-serif" font-size="22" fill="#ffffff">+91 90000 00000</text>
<text x="1165" y="82" text-anchor="end" font-family="Arial, Helvetica, sans-serif" font-size="22" fill="#ffffff">contact@demo.lab</text>
<text x="1165" y="114" text-anchor="end" font-family="Arial, Helvetica, sans-serif" font-size="20" fill="#bfdbfe">12 Example Road, Pune 411001</text>
</svg>
)svg";
}

// Text is centred by anchoring its middle at x=600, half the 1200-unit viewBox; changing the width
// means changing both anchors.
std::string letterheadFooterSvg() {
  return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="120" viewBox="0 0 1200 120">
<rect width="1200" height="120" fill="#0b3d91"/>
<rect width="1200" height="8" fill="#f59e0b"/>
<text x="600" y="55" text-anchor="middle" font-family="Arial, Helvetica, sans-serif" font-size="28" font-weight="bold" fill="#ffffff">Sample collection at home &#8226; Open 7 days, 7 AM to 9 PM</text>
<text x="600" y="95" text-anchor="middle" font-family="Arial, Helvetica, sans-serif" font-size="22" fill="#bfdbfe">This report is electronically verified. Scan the QR code on the report to confirm it.</text>
</svg>
)svg";
}

} // namespace devlab
