// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_history.h"

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "platform/state_folder.h"

namespace sw7240::test {
namespace {

class HistoryOptionTest : public CliFixture {
 protected:
  CliRun History(StateFolder& folder) {
    Platform platform = MakePlatform();
    platform.stateFolder = &folder;
    return Run({"--history"}, platform);
  }
};

TEST_F(HistoryOptionTest, ListsTheCopiesNewestFirstInColumns) {
  setenv("TZ", "UTC", 1);
  tzset();
  const std::string state = dir / "state";
  StateFolder folder(
      [&](const char* name) {
        return std::string(name) == "SW7240_STATE" ? state.c_str() : nullptr;
      },
      clock);
  const CliRun empty = History(folder);
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "sw7240: no recovery copies or history in " + state + "\n");

  dir.MakeDir("state");
  dir.Write("state/20240501T143005Z_from-radio_ttyUSB0_0123456789.QLX", "x");
  dir.Write("state/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX", "x");
  dir.Write("state/20240502T090000Z_recovery_NONAME.QLX_OFF.QLX", "x");
  dir.Write("state/notes.txt", "x");
  const CliRun listed = History(folder);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.out,
            "TIME                 KIND        PORT/FILE   DSC ID      COPY\n"
            "2024-05-02 09:00:00  recovery    NONAME.QLX  OFF         " +
                state +
                "/20240502T090000Z_recovery_NONAME.QLX_OFF.QLX\n"
                "2024-05-01 14:30:05  from-radio  ttyUSB0     0123456789  " +
                state +
                "/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX\n"
                "2024-05-01 14:30:05  from-radio  ttyUSB0     0123456789  " +
                state + "/20240501T143005Z_from-radio_ttyUSB0_0123456789.QLX\n");
  unsetenv("TZ");
  tzset();

  StateFolder off(
      [](const char* name) { return std::string(name) == "SW7240_STATE" ? "" : nullptr; }, clock);
  const CliRun none = History(off);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "sw7240: SW7240_STATE is empty: no recovery copies or history are kept\n");
  EXPECT_EQ(Run({"--history", "extra"}).status, 2);
}

}  // namespace
}  // namespace sw7240::test
