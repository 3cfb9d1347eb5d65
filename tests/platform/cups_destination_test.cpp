// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cups_destination.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

// The destination as lp chooses it: the name given, then LPDEST, PRINTER (other than "lp"),
// the user's lpoptions Default, the system's; none of them leaves it to the server.
TEST(CupsDestination, ChosenAsLpChoosesIt) {
  struct Case {
    const char* named;
    const char* lpdest;
    const char* printer;
    const char* user;
    const char* system;
    const char* queue;
    const char* instance;
  };
  const Case cases[] = {
      {"PDF/draft", "A", "B", "Default C\n", "Default D\n", "PDF", "draft"},
      {"", "A/x", "B", "Default C\n", "", "A", "x"},
      {"", "", "B", "Default C\n", "", "B", ""},
      {"", "", "lp", "Default C/y lpi=8\n", "Default D\n", "C", "y"},
      {"", "", "", "Dest E\n", "Default D\r\n", "D", ""},
      {"", "", "", "dest E\ndefault  F\tcpi=12\n", "", "F", ""},  // keywords in any case
      {"", "", "", "Dest E\n", "", "", ""},                       // the server's default
  };
  for (const Case& c : cases) {
    const CupsSettings settings{c.lpdest, c.printer, c.system, c.user};
    const CupsDestination d = ChooseDestination(c.named, settings);
    EXPECT_EQ(d.queue, c.queue) << c.named << "|" << c.lpdest << "|" << c.printer;
    EXPECT_EQ(d.instance, c.instance) << c.named << "|" << c.lpdest << "|" << c.printer;
  }
}

// The queue's options before its instance's, the system's before the user's, so that the
// later of two values (as cupsParseOptions keeps it) is the one lp would send.
TEST(CupsDestination, OptionsOfTheQueueThenOfTheInstance) {
  const CupsSettings settings{
      "", "", "Dest pdf/draft lpi=5\nDest PDF cpi=10 lpi=6\nDest Other lpi=9\n",
      "Default PDF/draft lpi=8\nDest PDF media=A4\nDest PDF/other cpi=15\n"};
  EXPECT_EQ(DestinationOptionTexts({"PDF", "draft"}, settings),
            (std::vector<std::string>{"cpi=10 lpi=6", "media=A4", "lpi=5", "lpi=8"}));
  EXPECT_EQ(DestinationOptionTexts({"PDF", ""}, settings),
            (std::vector<std::string>{"cpi=10 lpi=6", "media=A4"}));
  EXPECT_EQ(DestinationOptionTexts({"PDF", "none"}, settings),  // lp prints to the queue
            (std::vector<std::string>{"cpi=10 lpi=6", "media=A4"}));
  EXPECT_TRUE(DestinationOptionTexts({"Missing", ""}, settings).empty());
}

}  // namespace
}  // namespace sw7240
