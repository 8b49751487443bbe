/*
 * Copies text byte by byte, rewriting C0 controls, DEL and the two-byte UTF-8 form of C1 controls
 * as \xNN escapes while every other byte passes through, and keeps line feeds only when asked.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace {

void Escape(std::string& out, unsigned char byte) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02x", byte);
    out += buf;
}

} // namespace

std::string TerminalText(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n' && keepLineBreaks) {
            out += '\n';
        } else if (b < 0x20 || b == 0x7F) {
            Escape(out, b);
        } else if (b == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control is encoded as 0xC2 then 0x80–0x9F; both bytes are escaped and the index
            // skips the second, so 0xC2 0x9B becomes \xc2\x9b.
            Escape(out, b);
            Escape(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}
