// Round trip of the Windows data protection for the current user.
#include "services/platform/win/dpapi_core.h"
#include "win_test.h"

WIN_TEST(roundTripsTextAndBinary) {
  // The explicit length 10 keeps the bytes after the embedded zero; built from the literal alone,
  // the string would end at "bin".
  const std::string samples[] = {
      "tok-SECRET-123",
      std::string("bin\0ary\xff\x01", 10),
      "\xe2\x82\xb9 r\xc3\xa9sum\xc3\xa9", // UTF-8
      std::string(5000, 'x'),
  };
  for (const std::string &plain : samples) {
    const dpapi::Result sealed = dpapi::protect(plain);
    WIN_CHECK(sealed.ok);
    WIN_CHECK(!sealed.data.empty());
    // Catches a blob that merely wraps the readable text.
    WIN_CHECK(sealed.data.find(plain) == std::string::npos);
    const dpapi::Result opened = dpapi::unprotect(sealed.data);
    WIN_CHECK(opened.ok);
    WIN_CHECK(opened.data == plain);
  }
}

WIN_TEST(damagedOrForeignBlobsDoNotOpen) {
  dpapi::Result sealed = dpapi::protect("tok-SECRET-123");
  WIN_CHECK(sealed.ok);
  std::string damaged = sealed.data;
  // Changes bits of the last byte but not the length, so this case differs from the truncated blob
  // below.
  damaged[damaged.size() - 1] ^= 0x5a;
  WIN_CHECK(!dpapi::unprotect(damaged).ok);
  WIN_CHECK(!dpapi::unprotect(sealed.data.substr(0, sealed.data.size() / 2)).ok);
  WIN_CHECK(!dpapi::unprotect("not a protected blob").ok);
  WIN_CHECK(!dpapi::unprotect("").ok);
}

WIN_TEST(emptyTextRoundTrips) {
  // Empty text needs its own test: find("") matches at position 0, so the search for plain text in
  // the loop above would fail.
  const dpapi::Result sealed = dpapi::protect("");
  WIN_CHECK(sealed.ok);
  const dpapi::Result opened = dpapi::unprotect(sealed.data);
  WIN_CHECK(opened.ok);
  WIN_CHECK(opened.data.empty());
}

WIN_TEST_MAIN()
