// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include "platform/cups_library.h"

namespace sw7240 {
namespace {

void* slot = nullptr;
const LibraryFunction kOne[] = {{"sw7240_no_such_function", &slot}, {nullptr, nullptr}};
const LibraryFunction kNone[] = {{nullptr, nullptr}};

// A library that is not installed, or lacks a function the program calls, cannot be used,
// and the line that says so names the package to install.
TEST(SharedLibrary, MissingLibraryOrFunctionNamesThePackage) {
  SharedLibrary absent("libsw7240-absent.so.9", "libsw7240-absent9", kNone);
  EXPECT_FALSE(absent.Load());
  EXPECT_FALSE(absent.Load());  // the same answer, once found
  const std::string line = absent.Missing("printing");
  EXPECT_EQ(line.rfind("printing needs the Debian package libsw7240-absent9 (", 0), 0u) << line;
  EXPECT_NE(line.find("libsw7240-absent.so.9"), std::string::npos) << line;

  SharedLibrary lacking("libc.so.6", "", kOne);
  EXPECT_FALSE(lacking.Load());
  EXPECT_EQ(lacking.Missing("this"),
            "this needs libc.so.6 (libc.so.6 has no function sw7240_no_such_function)");
  EXPECT_EQ(lacking.PackageOrName(), "libc.so.6");
}

#ifdef SW7240_HAVE_CUPS
// Every function the program calls is in the installed libcups under its name.
TEST(SharedLibrary, TheCupsListResolvesWhole) {
  ASSERT_NE(CupsLibrary(), nullptr);
  EXPECT_TRUE(CupsLibrary()->Load()) << CupsLibrary()->Missing("printing");
}
#endif

}  // namespace
}  // namespace sw7240
