#pragma once
// A minimal test harness for the Windows programs run under wine (no gtest
// there): WIN_TEST(name) { WIN_CHECK(cond); } and WIN_TEST_MAIN() once per
// program. A failed check reports file and line and fails its test; the
// program ends with "N passed, N failed" and exit code 1 on any failure.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

struct Case {
  const char *name;
  std::function<void()> body;
};

inline std::vector<Case> &cases() {
  static std::vector<Case> all;
  return all;
}
inline int &currentFailures() {
  static int n = 0;
  return n;
}

struct Registrar {
  Registrar(const char *name, std::function<void()> body) { cases().push_back({name, std::move(body)}); }
};

inline void fail(const char *file, int line, const char *expr) {
  std::printf("  FAILED %s:%d: %s\n", file, line, expr);
  ++currentFailures();
}

inline int runAll() {
  int passed = 0, failed = 0;
  for (const Case &c : cases()) {
    currentFailures() = 0;
    std::printf("[ RUN  ] %s\n", c.name);
    c.body();
    if (currentFailures() == 0) {
      ++passed;
      std::printf("[  OK  ] %s\n", c.name);
    } else {
      ++failed;
      std::printf("[ FAIL ] %s\n", c.name);
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}

} // namespace wintest

#define WIN_TEST(name)                                                                                                 \
  static void name();                                                                                                  \
  static const wintest::Registrar name##_registrar(#name, name);                                                       \
  static void name()

#define WIN_CHECK(cond)                                                                                                \
  do {                                                                                                                 \
    if (!(cond)) wintest::fail(__FILE__, __LINE__, #cond);                                                             \
  } while (0)

#define WIN_TEST_MAIN()                                                                                                \
  int main() { return wintest::runAll(); }
