// SPDX-License-Identifier: GPL-3.0-or-later
// A shared library that the program opens only when an action needs it.
//
// The program links none of the libraries that only some actions use (printing's libcups,
// the workbook's libxlsxwriter, libzip and expat), so that every other action starts without
// loading them and the dozens of libraries they bring. The first action that needs one calls
// Load: the library is opened by its SONAME and every function the program calls is resolved
// once, from a list, into the slots that the program's own definitions of those functions
// call through (see cups_library.cpp and workbook_libraries.cpp). The callers are the same as
// with a linked library.
#pragma once

#include <string>

namespace sw7240 {

struct LibraryFunction {
  const char* name;
  void** slot;
};

class SharedLibrary {
 public:
  // `soname` as the dynamic loader finds it ("libcups.so.2"), `package` the Debian package
  // that installs it ("libcups2"; empty when not known); `functions` end with {nullptr, nullptr}.
  SharedLibrary(const char* soname, const char* package, const LibraryFunction* functions)
      : soname_(soname), package_(package), functions_(functions) {}

  // Opens the library and resolves every function, the first time; later calls give the same
  // answer at once. False when the library or one of its functions cannot be had.
  bool Load();
  // The line that says why `action` cannot be done once Load failed: "printing needs the
  // Debian package libcups2 (libcups.so.2: cannot open shared object file: ...)".
  std::string Missing(const std::string& action) const;
  // The Debian package, or the SONAME when the package is not known.
  std::string PackageOrName() const;
  // For the program's definitions of the functions: loads, or ends the program with the
  // problem on standard error when an action called a function without checking Load first.
  void Require();

 private:
  const char* soname_;
  const char* package_;
  const LibraryFunction* functions_;
  enum class State { kNotTried, kLoaded, kMissing } state_ = State::kNotTried;
  std::string problem_;  // the loader's reason
};

}  // namespace sw7240
