// SPDX-License-Identifier: GPL-3.0-or-later
// A test whose optional tool is missing ends as skipped, naming what is missing (ctest shows a
// GoogleTest skip as skipped). Where every tool must be there (SW7240_REQUIRE_OPTIONAL=1, as CI
// sets, since make check installs them all), it fails instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace sw7240::test {

inline bool OptionalToolsRequired() {
  const char* value = std::getenv("SW7240_REQUIRE_OPTIONAL");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace sw7240::test

// Ends the test (from its body or SetUp) as skipped, or failed where nothing may be skipped.
#define SW7240_SKIP_MISSING(why)                                                 \
  do {                                                                           \
    if (::sw7240::test::OptionalToolsRequired()) {                               \
      FAIL() << (why) << " (SW7240_REQUIRE_OPTIONAL=1: nothing may be skipped)"; \
    }                                                                            \
    GTEST_SKIP() << (why);                                                       \
  } while (false)
