// The main of every test program: a child started with --ohm-child=NAME runs that
// child instead of the tests.
#include "support/TestChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, TTestChild>& Children() {
  static std::map<std::string, TTestChild> Registered;
  return Registered;
}

}  // namespace

bool RegisterTestChild(const char* Name, TTestChild Child) {
  if (!Children().emplace(Name, Child).second) {
    std::fprintf(stderr, "test child %s is registered twice\n", Name);
    std::abort();
  }
  return true;
}

int main(int argc, char** argv) {
  const size_t OptionLength = std::strlen(TestChildOption);
  if (argc > 1 && std::strncmp(argv[1], TestChildOption, OptionLength) == 0) {
    const auto Child = Children().find(argv[1] + OptionLength);
    if (Child == Children().end()) {
      std::fprintf(stderr, "no test child %s in this program\n", argv[1] + OptionLength);
      return 2;
    }
    return Child->second();
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
