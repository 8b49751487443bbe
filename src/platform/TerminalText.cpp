// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminalText.h"

#include <cstdio>

namespace {

// Each byte becomes four lowercase characters, so ESC 0x1B becomes "\x1b"; buf holds those four
// and the terminator.
void Escape(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
        out += buf;
    }
}

bool Continuation(std::string_view text, std::size_t at, unsigned char lo = 0x80,
                  unsigned char hi = 0xBF) {
    // Past the end counts as no continuation, so a sequence cut off by the end of the text is
    // invalid.
    if (at >= text.size()) {
        return false;
    }
    const auto b = static_cast<unsigned char>(text[at]);
    return b >= lo && b <= hi;
}

} // namespace

// text[at] is read unchecked, so at must be below text.size().
Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
        return {b, 1};
    }
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t value = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        value = b & 0x0F;
        // After E0 the second byte must be A0–BF, so the overlong E0 80 80 fails. After ED it must
        // be 80–9F, which keeps out D800–DFFF.
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        value = b & 0x07;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        // 0x80–0xC1 and 0xF5–0xFF start no sequence: they are continuation bytes, overlong
        // two-byte leads and leads past U+10FFFF.
        return {};
    }
    if (!Continuation(text, at + 1, lo, hi)) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continuation(text, at + i)) {
            return {};
        }
        // Six bits come from each continuation byte: D0 9F gives (0x10 << 6) | 0x1F = U+041F.
        value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return {value, length};
}

bool IsTerminalControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string TerminalText(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8(text, i);
        // An invalid byte is consumed alone, so the next byte is decoded afresh: bytes C3 28 give
        // "\xc3(".
        const std::size_t length = ch.length == 0 ? 1 : ch.length;
        const std::string_view bytes = text.substr(i, length);
        if (ch.length == 0 ||
            (IsTerminalControl(ch.codePoint) && !(ch.codePoint == '\n' && keepLineBreaks))) {
            Escape(out, bytes);
        } else {
            out += bytes;
        }
        i += length;
    }
    return out;
}
