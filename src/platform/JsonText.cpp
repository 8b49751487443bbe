// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JsonText.h"

#include "platform/TerminalText.h"

#include <cstdio>

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8(text, i);
        if (ch.length == 0) {
            // JSON is UTF-8; a byte that is none stands as the replacement character.
            out += "\\ufffd";
            // One invalid byte yields one replacement and is skipped alone.
            ++i;
            continue;
        }
        if (ch.codePoint == '"' || ch.codePoint == '\\') {
            out += '\\';
            out += static_cast<char>(ch.codePoint);
        } else if (IsTerminalControl(ch.codePoint)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(ch.codePoint));
            out += buf;
        } else {
            out.append(text, i, ch.length);
        }
        i += ch.length;
    }
    return out + "\"";
}
