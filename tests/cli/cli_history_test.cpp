// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_fixture.h"
#include "platform/state_folder.h"
#include "support/failing_listing.h"
#include "support/fakes.h"

namespace sw7240::test {
namespace {

// Checks the --history option against state folders whose copies are small files named by hand.
// The tests build a StateFolder over such a folder, History puts it into the fixture's platform,
// and the run returns its status and both output streams for comparison. The listing is drawn from
// the copies' names, so the files need no clone data. The folder must outlive the run, because the
// platform holds a pointer to it. Time zone settings belong to the whole process, so the test that
// changes TZ takes it back before it ends.
class HistoryOptionTest : public CliFixture {
 protected:
  CliRun History(StateFolder& folder) {
    Platform platform = MakePlatform();
    platform.stateFolder = &folder;
    return Run({"--history"}, platform);
  }
};

TEST_F(HistoryOptionTest, ListsTheCopiesNewestFirstInColumns) {
  // The zone is pinned to UTC so that the printed local times equal the stamps in the file names;
  // tzset makes the C library take up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::string state = dir / "state";
  StateFolder folder(StateEnvironment(state), clock);
  // The folder does not exist yet, which counts as nothing to list: status 0, with the notice on
  // standard error so that standard output stays empty.
  const CliRun empty = History(folder);
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "sw7240: no recovery copies or history in " + state + "\n");

  dir.MakeDir("state");
  // These two share a second and differ in the number at the end, which decides their order: 2 is
  // listed before 1. The later notes.txt does not have the form of a copy's name and must not
  // appear.
  dir.Write("state/20240501T143005Z_from-radio_ttyUSB0_0123456789_1.QLX", "x");
  dir.Write("state/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX", "x");
  dir.Write("state/20240502T090000Z_recovery_NONAME.QLX_OFF_3.QLX", "x");
  dir.Write("state/20240401T000000Z_recovery_OLD.QLX_OFF.QLX", "x");  // from before numbers
  dir.Write("state/notes.txt", "x");
  const CliRun listed = History(folder);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.out,
            "TIME                 KIND        PORT/FILE   DSC ID      COPY\n"
            "2024-05-02 09:00:00  recovery    NONAME.QLX  OFF         " +
                state +
                "/20240502T090000Z_recovery_NONAME.QLX_OFF_3.QLX\n"
                "2024-05-01 14:30:05  from-radio  ttyUSB0     0123456789  " +
                state +
                "/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX\n"
                "2024-05-01 14:30:05  from-radio  ttyUSB0     0123456789  " +
                state +
                "/20240501T143005Z_from-radio_ttyUSB0_0123456789_1.QLX\n"
                "2024-04-01 00:00:00  recovery    OLD.QLX     OFF         " +
                state + "/20240401T000000Z_recovery_OLD.QLX_OFF.QLX\n");

  // A name planted with control characters reaches the terminal escaped.
  dir.Write("state/20240503T000000Z_to-radio-failed-at-3-of-29_tty\x1b[2J_OFF_4.QLX", "x");
  const CliRun odd = History(folder);
  EXPECT_EQ(odd.out.find('\x1b'), std::string::npos) << odd.out;
  // The table cell shows ESC as the octal \033, and the path is wrapped in $'...', the shell
  // quoting that turns \033 back into the byte.
  EXPECT_NE(odd.out.find("to-radio-failed-at-3-of-29  tty\\033[2J"), std::string::npos) << odd.out;
  EXPECT_NE(odd.out.find("$'" + state +
                         "/20240503T000000Z_to-radio-failed-at-3-of-29_tty\\033[2J_OFF_4.QLX'"),
            std::string::npos)
      << odd.out;
  unsetenv("TZ");
  tzset();

  StateFolder off(StateEnvironment(""), clock);
  const CliRun none = History(off);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "sw7240: SW7240_STATE is empty: no recovery copies or history are kept\n");
  EXPECT_EQ(Run({"--history", "extra"}).status, 2);
}

// A folder that cannot be read to its end is an error, never "nothing there".
TEST_F(HistoryOptionTest, AFolderThatCannotBeReadFails) {
  const std::string state = dir.MakeDir("state");
  dir.Write("state/20240501T143005Z_from-radio_ttyUSB0_0123456789_1.QLX", "x");
  StateFolder folder(StateEnvironment(state), clock);
  // All the checks are folded into one bool, and the status tells the outcomes apart: 0 when it
  // was true, 2 when the filter could not be set up.
  const int status = RunWithFailingListings(EIO, [&] {
    const CliRun run = History(folder);
    return run.status == 1 && run.out.empty() &&
           run.err == "sw7240: cannot read the state folder " + state + ": Input/output error\n";
  });
  if (status == 2) GTEST_SKIP() << "the kernel refused the seccomp filter";
  EXPECT_EQ(status, 0);

  // chmod sets the mode exactly, whatever the umask; 0775 adds group write, enough for the folder
  // to be refused although it holds a copy.
  chmod(state.c_str(), 0775);
  const CliRun open = History(folder);
  EXPECT_EQ(open.status, 1);
  EXPECT_EQ(open.err, "sw7240: the state folder " + state +
                          " can be written by others (mode 0775); nothing is kept where another "
                          "user could change it (chmod go-w makes it usable)\n");
}

}  // namespace
}  // namespace sw7240::test
