// PBKDF2-HMAC-SHA256 by Windows' own cryptography against known vectors:
// RFC 7914's first (one round, two blocks), the short-iteration ones the
// offline accounts' own tests check with Qt, a last block cut short, bytes
// that a C string would end at, and the arguments it refuses.
#include "services/platform/win/pbkdf2_core.h"
#include "win_test.h"

#include <cstdio>

namespace {

std::string hex(const std::string &bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

} // namespace

WIN_TEST(derivesKnownVectors) {
  struct Vector {
    std::string password, salt;
    long long iterations, length;
    const char *key;
  };
  const Vector vectors[] = {
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
      {"", "salt", 3, 20, "5ddf839afa2d5fb4be56e1a0f48917617559bef6"},
  };
  for (const Vector &v : vectors) {
    const pbkdf2::Result r = pbkdf2::sha256(v.password, v.salt, v.iterations, v.length);
    WIN_CHECK(r.ok);
    WIN_CHECK(hex(r.key) == v.key);
    if (hex(r.key) != v.key) std::printf("  got %s\n", hex(r.key).c_str());
  }
}

WIN_TEST(refusesRoundsOrLengthBelowOne) {
  for (long long iterations : {0LL, -1LL}) {
    const pbkdf2::Result r = pbkdf2::sha256("password", "salt", iterations, 32);
    WIN_CHECK(!r.ok);
    WIN_CHECK(r.key.empty());
    WIN_CHECK(r.status != 0);
  }
  WIN_CHECK(!pbkdf2::sha256("password", "salt", 2, 0).ok);
  WIN_CHECK(!pbkdf2::sha256("password", "salt", 2, -4).ok);
}

WIN_TEST_MAIN()
