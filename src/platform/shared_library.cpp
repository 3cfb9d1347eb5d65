// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace sw7240 {

std::string SharedLibrary::PackageOrName() const {
  return package_ != nullptr && *package_ != '\0' ? package_ : soname_;
}

bool SharedLibrary::Load() {
  if (state_ != State::kNotTried) return state_ == State::kLoaded;
  state_ = State::kMissing;
  // Local: the library's symbols must not stand in for the program's own definitions of them.
  void* handle = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
  std::string reason;
  if (handle == nullptr) {
    const char* error = ::dlerror();
    reason = error != nullptr ? error : "not found";
  } else {
    for (const LibraryFunction* f = functions_; f->name != nullptr; ++f) {
      *f->slot = ::dlsym(handle, f->name);
      if (*f->slot == nullptr) {
        reason = std::string(soname_) + " has no function " + f->name;
        break;
      }
    }
  }
  if (reason.empty()) {
    state_ = State::kLoaded;
    return true;
  }
  // A handle stays open: a library that lacks a function is as good as missing, and the
  // functions already resolved are never called.
  problem_ = reason;
  return false;
}

std::string SharedLibrary::Missing(const std::string& action) const {
  const bool known = package_ != nullptr && *package_ != '\0';
  return action + " needs " + (known ? "the Debian package " + std::string(package_) : soname_) +
         " (" + problem_ + ")";
}

void SharedLibrary::Require() {
  if (Load()) return;
  std::fprintf(stderr, "sw7240: %s\n", Missing("this action").c_str());
  std::_Exit(70);
}

}  // namespace sw7240
