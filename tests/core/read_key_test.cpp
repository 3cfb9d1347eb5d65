// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/read_key.h"

#include <gtest/gtest.h>

#include "base/keys.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

// Ctrl+Z, typed or typed ahead, stops the job as the terminal's Ctrl+Z would; the key read
// is the next one.
TEST(ReadKeyTest, CtrlZStopsTheJob) {
  struct Case {
    const char* what;
    std::vector<std::string> ahead;
    std::vector<std::string> typed;
  };
  const Case cases[] = {
      {"typed", {}, {"\x1A", "x"}},
      {"typed ahead", {"\x1A"}, {"x"}},
      {"typed ahead among others", {"a", "\x1A", "b"}, {"x"}},
  };
  for (const Case& c : cases) {
    test::Harness h;
    for (const std::string& key : c.ahead) h.terminal.TypeAhead(key);
    h.terminal.Script(c.typed);
    EXPECT_EQ(ReadKey(h.state), "x") << c.what;
    EXPECT_EQ(h.terminal.events, std::vector<std::string>{"stop job"}) << c.what;
  }
}

}  // namespace
}  // namespace sw7240
