// SPDX-License-Identifier: GPL-3.0-or-later
// --card: the radio's memory on one printed page, to keep beside the radio: both identities,
// every memory channel with its flags as the memory screen shows them, the WX channels in use
// and the common settings.
//
// One self-contained HTML file (inline CSS with its print rules, no script, no link to
// anything outside it), so that any browser opens it and prints it, on A4 or Letter. Every
// text in it is escaped; the tables' code page 437 texts become UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/state.h"

namespace sw7240 {

// Text with &, <, >, " and ' as character references.
std::string HtmlEscaped(std::string_view utf8);

// The card of state.image; `fileName` as the card names it, `madeUnixSeconds` when it was made.
std::string ChannelCardHtml(const ProgramState& state, std::string_view fileName,
                            int64_t madeUnixSeconds);

}  // namespace sw7240
