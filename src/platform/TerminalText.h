// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from a file, a logger or the command line, made safe for a terminal: control characters
// (C0, DEL, C1, and so the start of every escape sequence), the Unicode bidirectional controls
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and bytes that are not UTF-8 appear as
// \xNN escapes of their bytes instead of moving the cursor, changing colours, ringing the bell
// or turning the line around. Escaped text escapes to itself.
// keepLineBreaks: a message of several lines keeps its line feeds.
std::string TerminalText(std::string_view text, bool keepLineBreaks = false);

// One character of UTF-8 text: its code point and its length in bytes; length 0 when the byte
// at that place starts no well-formed sequence (overlong forms and surrogates included).
struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Whether the character would change what a terminal shows instead of showing itself.
bool IsTerminalControl(char32_t codePoint);
