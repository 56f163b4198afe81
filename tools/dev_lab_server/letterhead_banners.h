#pragma once
// Sample letterhead banners of the demo lab, as SVG: a wide header and a
// slim footer. Served without sign-in at /storage/letterhead/header.svg and
// /storage/letterhead/footer.svg so a lab whose settings point there (the
// report_header_path and report_footer_path keys) shows real banners.
#include <string>

namespace devlab {
std::string letterheadHeaderSvg();
std::string letterheadFooterSvg();
} // namespace devlab
