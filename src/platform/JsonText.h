// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A JSON string literal of UTF-8 text: quotes, backslashes, control characters and the
// bidirectional controls escaped, so that it reaches a terminal as harmless as TerminalText;
// bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
