// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CsvCell.h"

namespace {

// Only the first character counts; an empty text is never taken for a formula.
bool StartsFormula(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string CsvTextCell(const std::string& text) {
    const std::string cell = StartsFormula(text) ? "'" + text : text;
    // With no comma, quote or line end, the cell goes out unquoted, with its apostrophe if one was
    // added.
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        return cell;
    }
    std::string out = "\"";
    for (const char c : cell) {
        out += c;
        // A quote inside the cell is doubled, so a"b becomes "a""b".
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}
