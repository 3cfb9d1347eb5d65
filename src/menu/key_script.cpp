// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/key_script.h"

#include <cstdio>

#include "base/keys.h"
#include "base/text.h"

namespace sw7240 {

namespace {

// Works through a menu's key script one token per call. RunScriptToken cuts the first token off
// the queue and sends it either to RunCommandToken, which changes the selection or the path, or to
// LookUpKeyToken, whose answer goes back to the front of the queue. Menu paths are built from
// codes of two characters, so they grow and shrink by pairs.
bool IsCommandLetter(char c) { return c >= 'a' && c <= 'z'; }

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

int PathCode(std::string_view path, size_t position) {
  int value = 0;
  // Stops at the first character that is no digit or at the end of the text: "07" gives 7, "1x"
  // gives 1, "x1" gives 0.
  for (size_t i = position; i < position + 2 && i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') break;
    value = value * 10 + (path[i] - '0');
  }
  return value;
}

int LastPathCode(std::string_view path) {
  return PathCode(path, path.size() >= 2 ? path.size() - 2 : 0);
}

void DropLastCode(std::string& path, std::string_view homePath) {
  path.resize(path.size() >= 2 ? path.size() - 2 : 0);
  if (path.empty()) path = homePath;
}

std::string MenuKeyToken(std::string_view key) {
  if (key == KeyUp || key == KeyCtrlE) return "^U";
  if (key == KeyDown || key == KeyCtrlX) return "^D";
  if (key == KeyRight || key == KeyCtrlD) return "^R";
  if (key == KeyLeft || key == KeyCtrlS) return "^L";
  if (key == KeyEsc) return "^Q";
  if (key == KeyEnter) return "^E";
  // This test stays below the named keys, because the arrows are extended keys too.
  if (!key.empty() && key[0] == '\0') return "";
  // Upper case keeps a typed letter from being taken for a command by RunScriptToken.
  return UpperCased(key);
}

std::string LookUpKeyToken(std::string_view token, const MenuDef& menu) {
  // The dot ties the match to the start of a binding; without it the token could match inside an
  // action.
  const std::string needle = "." + std::string(token);
  const size_t at = menu.script.find(needle);
  if (at == std::string::npos) return "";
  const size_t begin = at + needle.size();
  const size_t end = menu.script.find('.', begin);
  std::string action =
      menu.script.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  const size_t p = action.find('p');
  // With selection 3 the action "cp" becomes "c03".
  if (p != std::string::npos) action.replace(p, 1, TwoDigits(menu.selection));
  if (action.empty() || action.back() != ':') action.push_back(':');
  return action;
}

CommandEffect RunCommandToken(std::string_view token, MenuDef& menu, std::string& menuPath,
                              std::string_view homePath) {
  CommandEffect effect;
  // The token's own text, without the colon that ends it.
  const std::string_view body =
      !token.empty() && token.back() == ':' ? token.substr(0, token.size() - 1) : token;
  if (body.empty()) return effect;
  // For "n0401" aa is 4 and bb is 1: from selection 4 the next is 5, which is over 4, so it wraps
  // to 1.
  const int aa = PathCode(body, 1);
  const int bb = PathCode(body, 3);
  // c and j take their two characters as they are; a token too short to hold both does
  // nothing, as a code of one character would break the path's pairs.
  const bool hasCode = body.size() >= 3;
  switch (body[0]) {
    case 'n':
      menu.selection += 1;
      if (menu.selection > aa) menu.selection = bb;
      break;
    case 'b':
      menu.selection -= 1;
      if (menu.selection < aa) menu.selection = bb;
      break;
    case 'm':
      menu.selection = aa;
      break;
    case 'c':
      if (hasCode) menuPath += body.substr(1, 2);
      break;
    case 'j':
      if (hasCode) menuPath = body.substr(1, 2);
      break;
    case 'r':
      DropLastCode(menuPath, homePath);
      break;
    case 'h':
      effect.helpTopic = aa;
      break;
    default:
      break;
  }
  return effect;
}

ScriptStep RunScriptToken(KeyQueue& queue, MenuDef& menu, std::string& menuPath,
                          std::string_view homePath) {
  ScriptStep step;
  std::string& tokens = queue.tokens;
  // After this the find below cannot fail. An empty queue becomes ":", whose first character is no
  // command letter.
  if (tokens.empty() || tokens.back() != ':') tokens.push_back(':');
  const size_t colon = tokens.find(':');
  const std::string token = tokens.substr(0, colon + 1);
  tokens.erase(0, colon + 1);

  std::string result;
  if (IsCommandLetter(token[0])) {
    step.helpTopic = RunCommandToken(token, menu, menuPath, homePath).helpTopic;
  } else {
    result = LookUpKeyToken(token, menu);
  }
  tokens.insert(0, result);

  // The count lives in the queue, so it runs on across calls. Reaching the limit empties the
  // queue, which also ends the key's work and resets the count.
  if (++queue.tokensForKey >= kMaxTokensPerKey) tokens.clear();
  step.done = tokens.empty();
  if (step.done) queue.tokensForKey = 0;
  return step;
}

}  // namespace sw7240
