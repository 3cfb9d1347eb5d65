// SPDX-License-Identifier: GPL-3.0-or-later
// libcups, opened the first time something is printed to a CUPS destination.
#pragma once

#include "platform/shared_library.h"

namespace sw7240 {

// The library with every libcups function the program calls; its Load says whether printing
// to CUPS can be done. Built without CUPS, nullptr.
SharedLibrary* CupsLibrary();

}  // namespace sw7240
