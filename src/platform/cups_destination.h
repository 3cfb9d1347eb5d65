// SPDX-License-Identifier: GPL-3.0-or-later
// Which CUPS destination a print goes to, and with which of the user's options, taken as lp
// takes them: from the environment and the lpoptions files, never by a search of the network.
// Only a default that none of them names is asked of the print server (by the caller).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

struct CupsDestination {
  std::string queue;     // empty: the server's default destination
  std::string instance;  // empty: the queue itself
};

// What the program reads to choose: the variables lp reads and the two lpoptions files'
// text (the system's, $CUPS_SERVERROOT/lpoptions or /etc/cups/lpoptions, then the user's,
// ~/.cups/lpoptions; empty when missing).
struct CupsSettings {
  std::string lpdest;   // $LPDEST
  std::string printer;  // $PRINTER ("lp" means none, as lp takes it)
  std::string systemFile;
  std::string userFile;
};
// Reads them from the environment and the files.
CupsSettings ReadCupsSettings();

// `named` ("queue" or "queue/instance") when not empty; else LPDEST, PRINTER, the user's and
// then the system's lpoptions Default line; else an empty queue.
CupsDestination ChooseDestination(std::string_view named, const CupsSettings& settings);
// The option texts ("lpi=8 cpi=12 media=A4") of the destination in the lpoptions files: the
// queue's lines, then the instance's, each from the system file and then the user's, so that
// the user's settings win over the system's and an instance's over its queue's; names are
// compared without regard to case. The texts are for cupsParseOptions, in this order.
std::vector<std::string> DestinationOptionTexts(const CupsDestination& destination,
                                                const CupsSettings& settings);

}  // namespace sw7240
