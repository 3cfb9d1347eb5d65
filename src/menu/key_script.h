// SPDX-License-Identifier: GPL-3.0-or-later
// The key-script interpreter: turns keys into changes of a menu's selection and of the menu
// path, one token at a time.
//
// A script is a list of bindings "KEY:TOKEN:TOKEN...". A token starting with a lower-case
// letter is a command (n next, b back, m mark, c call, j jump, r return, h help); any other
// token is a key, looked up in the menu's script and replaced by its binding's action. The
// tokens waiting to be worked through are a queue; each step takes one token, so that after
// every step the dispatcher can hand the rest to whichever menu the path then names.
//
// Everything here is pure: no screen, no keyboard. Any script text is accepted: a token
// without a binding, an unknown command or a missing parameter does nothing, and a key
// whose work runs past kMaxTokensPerKey tokens (a script that feeds itself) is dropped.
#pragma once

#include <string>
#include <string_view>

#include "core/menu_set.h"

namespace sw7240 {

inline constexpr int kMaxTokensPerKey = 256;

// The value of the two characters at `position` (0-based) of a menu path or a token: the
// decimal digits they start with, 0 when none.
int PathCode(std::string_view path, size_t position);
// The value of the path's last two characters.
int LastPathCode(std::string_view path);
// Closes the path's innermost level; an emptied path falls back on homePath.
void DropLastCode(std::string& path, std::string_view homePath);

// The token name of a key: "^U" up, "^D" down, "^R" right, "^L" left (arrows and Ctrl+E,
// Ctrl+X, Ctrl+D, Ctrl+S), "^Q" Esc, "^E" Enter; "" for any other extended key; any other key
// upper-cased.
std::string MenuKeyToken(std::string_view key);

// The action bound to a key token (which ends in ":") as tokens each ending in ":", with its
// first "p" replaced by the menu's selection as two digits; "" when there is no binding.
std::string LookUpKeyToken(std::string_view token, const MenuDef& menu);

struct CommandEffect {
  int helpTopic = -1;  // an h command asks for help on this topic
};
// Carries out one command token on the menu's selection and the menu path.
CommandEffect RunCommandToken(std::string_view token, MenuDef& menu, std::string& menuPath,
                              std::string_view homePath);

struct ScriptStep {
  bool done = false;   // the queue is empty: the key's work is done
  int helpTopic = -1;  // the step asked for help on this topic
};
// Takes the first token of the queue and puts what it expands to in front of the rest.
// An empty queue is taken as the empty token.
ScriptStep RunScriptToken(KeyQueue& queue, MenuDef& menu, std::string& menuPath,
                          std::string_view homePath);

}  // namespace sw7240
