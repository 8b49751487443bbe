// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled into every test program: a private settings folder and data folder before anything
// reads one, so no test (nor a program it starts) writes to the user's own archive.
// (gtest_discover_tests passes only the first entry of an ENVIRONMENT list.)
#include <cstdlib>

namespace {

const bool kConfigDirSet = [] {
    return ::setenv("TERMIX_CONFIG_DIR", TERMIX_TEST_CONFIG_DIR, 1) == 0 &&
           ::setenv("XDG_DATA_HOME", TERMIX_TEST_DATA_DIR, 1) == 0;
}();

} // namespace
