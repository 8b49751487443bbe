// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Strips only spaces, tabs, CR and LF from both ends, so " a b " becomes "a b". Names, keys and
// values are all trimmed before use.
std::string Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// Case folding for ASCII and the Cyrillic range of Windows-1251; names are compared as bytes.
unsigned char Fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 'a' + 'A');
    }
    // Windows-1251 puts the lowercase Cyrillic letters at 0xE0–0xFF, 0x20 above their capitals, so
    // 0xE0 folds to 0xC0 just as 'a' folds to 'A'.
    if (c >= 0xE0) {
        return static_cast<unsigned char>(c - 0x20);
    }
    if (c == 0xB8) {
        return 0xA8;
    }
    return c;
}

// Fold maps one byte to one byte, so names of different byte length never match. Callers pass
// Windows-1251 bytes, so UTF-8 names are converted first.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Fold(static_cast<unsigned char>(x)) == Fold(static_cast<unsigned char>(y));
           });
}

// Returns the whole file as bytes, or empty when it is missing or not a regular file. Only the
// no-change test in WriteStrings uses it, and there a missing file and an empty one look alike.
std::string ReadRaw(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// getline splits on LF and one trailing CR is dropped, so CRLF and LF files read the same. A last
// line without a newline still counts, and a final newline adds no empty line.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return lines; // a pipe under the name would block the read
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Something that is there but cannot be read whole must not be rewritten from nothing.
bool Unreadable(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return true;
    }
    // Reading to the end is the test: an I/O error partway sets bad, while reaching the end only
    // sets eof.
    in.ignore(std::numeric_limits<std::streamsize>::max());
    return in.bad();
}

// Returns the trimmed text between '[' and the first ']' and ignores what follows. So "[Main] ; x"
// gives "Main", "[]" gives an empty name, and "[Main" is no header.
std::optional<std::string> SectionName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[') {
        const auto close = t.find(']');
        if (close != std::string::npos) {
            return Trim(std::string_view(t).substr(1, close - 1));
        }
    }
    return std::nullopt;
}

// Key and value of a "key=value" line; comments and other lines give nothing.
std::optional<std::pair<std::string, std::string>> KeyValue(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';') {
        return std::nullopt;
    }
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c".
    const auto eq = t.find('=');
    if (eq == std::string::npos) {
        return std::nullopt;
    }
    return std::make_pair(Trim(std::string_view(t).substr(0, eq)),
                          Trim(std::string_view(t).substr(eq + 1)));
}

// Every call rereads the file. Each header sets inSection afresh, so a section named twice is
// searched in both places and the first matching key wins. A name Windows-1251 cannot hold finds
// nothing.
std::optional<std::string> FindValue(const std::filesystem::path& path, const std::string& section,
                                     const std::string& key) {
    const auto sectionBytes = cp1251::FromUtf8(section);
    const auto keyBytes = cp1251::FromUtf8(key);
    if (!sectionBytes || !keyBytes) {
        return std::nullopt;
    }
    bool inSection = false;
    for (const auto& line : ReadLines(path)) {
        if (const auto name = SectionName(line)) {
            inSection = SameName(*name, *sectionBytes);
            continue;
        }
        if (inSection) {
            if (const auto kv = KeyValue(line); kv && SameName(kv->first, *keyBytes)) {
                return kv->second;
            }
        }
    }
    return std::nullopt;
}

// Replaces the key's line in the section, or adds it after the section's last key, or adds
// the section at the end.
void PutValue(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& value) {
    // The line is rewritten with no spaces around '=', whatever the old line had.
    const std::string newLine = key + "=" + value;
    std::optional<std::size_t> sectionLine;
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            // Stops at the first header after the matching section, so only the first copy of a
            // repeated section is changed.
            if (sectionLine) {
                break;
            }
            if (SameName(*name, section)) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (!sectionLine) {
            continue;
        }
        if (const auto kv = KeyValue(lines[i])) {
            if (SameName(kv->first, key)) {
                lines[i] = newLine;
                return;
            }
            // insertAt follows the last key line, not the last line: in "[S]", "a=1", "", "[T]" a
            // new key lands at index 2, above the blank line.
            insertAt = i + 1;
        }
    }
    if (sectionLine) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(newLine);
    }
}

} // namespace

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const auto value = FindValue(m_path, section, key);
    // A key that is present with an empty value gives an empty string, not the default.
    return value ? cp1251::ToUtf8(*value) : defaultValue;
}

int IniFile::ReadInt(const std::string& section, const std::string& key, int defaultValue) const {
    const auto value = FindValue(m_path, section, key);
    if (!value || value->empty()) {
        return defaultValue;
    }
    const char* p = value->c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long long n = 0;
    // Digits stop at the first other character: "12abc" gives 12, while "abc" and "-" give 0.
    while (std::isdigit(static_cast<unsigned char>(*p)) != 0) {
        // Capping at 2^32 keeps long digit runs from overflowing. After the cast "3000000000"
        // gives -1294967296, and the cap itself, for example "99999999999", gives 0.
        n = std::min<long long>(n * 10 + (*p - '0'), 1LL << 32);
        ++p;
    }
    // Out-of-range values wrap to 32 bits, as a 32-bit reader's result does.
    return static_cast<int>(static_cast<std::uint32_t>(negative ? -n : n));
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    return WriteStrings(section, {{key, value}});
}

bool IniFile::WriteStrings(const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    // A line break would end the line early and slip what follows in as lines of its own.
    const auto oneLine = [](const std::string& text) {
        return text.find_first_of("\r\n") == std::string::npos;
    };
    const auto sectionBytes = cp1251::FromUtf8(section);
    if (!sectionBytes || !oneLine(section) || Unreadable(m_path)) {
        return false;
    }
    // Every key and value is checked before the file is read, so one bad entry rejects the whole
    // batch and leaves the file untouched.
    for (const auto& [key, value] : entries) {
        if (!oneLine(key) || !oneLine(value) || key.find_first_of("=[") != std::string::npos) {
            return false;
        }
    }
    std::vector<std::string> lines = ReadLines(m_path);
    for (const auto& [key, value] : entries) {
        const auto keyBytes = cp1251::FromUtf8(key);
        const auto valueBytes = cp1251::FromUtf8(value);
        // Conversion can still fail here, but only the lines in memory have changed, so the file
        // stays as it was.
        if (!keyBytes || !valueBytes) {
            return false;
        }
        PutValue(lines, *sectionBytes, *keyBytes, *valueBytes);
    }
    std::string content;
    for (const auto& line : lines) {
        content += line;
        // Every line, the last included, ends in CRLF, so an LF file turns CRLF on its first
        // changed write.
        content += "\r\n";
    }
    // The view writes its settings back at every start; an unchanged file is left alone.
    if (content == ReadRaw(m_path)) {
        return true;
    }
    return WriteFileAtomically(m_path, content, true).Ok();
}

bool IniFile::WriteInt(const std::string& section, const std::string& key, int value) {
    // std::to_string gives plain decimal with a leading '-' when negative, which ReadInt reads
    // back to the same value.
    return WriteString(section, key, std::to_string(value));
}

std::filesystem::path SettingsFolder() {
    // An empty TERMIX_CONFIG_DIR or XDG_CONFIG_HOME counts as unset.
    if (const char* dir = std::getenv("TERMIX_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "termix";
    }
    // Without HOME the path is relative: ".config/termix" under the current directory. No folder
    // is created here.
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".config" / "termix";
}

std::filesystem::path SettingsFilePath() {
    return SettingsFolder() / "loggerconfig.ini";
}
