// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled into every test program: a private settings folder before anything reads one.
// (gtest_discover_tests passes only the first entry of an ENVIRONMENT list.)
#include <cstdlib>

namespace {

const bool kConfigDirSet = [] {
    return ::setenv("TERMIX_CONFIG_DIR", TERMIX_TEST_CONFIG_DIR, 1) == 0;
}();

} // namespace
