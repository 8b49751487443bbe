// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Archive.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string PercentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || u >= 0x80) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

std::optional<ArchiveLocation> ParsePostgresUri(std::string_view rest) {
    ArchiveLocation where;
    where.kind = ArchiveLocation::Kind::Postgres;
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || rest.find_first_of("?#") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view authority = rest.substr(0, slash);
    const auto database = PercentDecode(rest.substr(slash + 1));
    if (!database || database->empty()) {
        return std::nullopt;
    }
    where.database = *database;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const std::size_t colon = userInfo.find(':');
        const auto user = PercentDecode(userInfo.substr(0, colon));
        if (!user) {
            return std::nullopt;
        }
        where.user = *user;
        if (colon != std::string_view::npos) {
            const auto password = PercentDecode(userInfo.substr(colon + 1));
            if (!password) {
                return std::nullopt;
            }
            where.password = *password;
        }
    }
    // A port follows the last colon, unless the host is a bracketed IPv6 address.
    std::string_view host = authority;
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) {
            return std::nullopt;
        }
        int value = 0;
        for (const char c : port) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) {
            return std::nullopt;
        }
        where.port = value;
        host = authority.substr(0, colon);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const auto decodedHost = PercentDecode(host);
    if (!decodedHost) {
        return std::nullopt;
    }
    where.host = *decodedHost;
    return where;
}

} // namespace

std::string ArchiveLocation::DisplayName() const {
    if (kind == Kind::Sqlite) {
        return sqlitePath;
    }
    std::string text = "postgresql://";
    if (!user.empty()) {
        text += PercentEncode(user) + "@";
    }
    const bool ipv6 = host.find(':') != std::string::npos;
    text += ipv6 ? "[" + host + "]" : PercentEncode(host);
    text += ":" + std::to_string(port) + "/" + PercentEncode(database);
    return text;
}

std::optional<ArchiveLocation> ParseArchiveLocation(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    for (const std::string_view scheme : kSchemes) {
        if (text.starts_with(scheme)) {
            return ParsePostgresUri(std::string_view(text).substr(scheme.size()));
        }
    }
    ArchiveLocation where;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(text, error);
    where.sqlitePath = error ? text : absolute.lexically_normal().string();
    return where;
}

std::string DefaultArchivePath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
    }
    return (base / "termix" / "archive.sqlite").string();
}

std::string ChooseArchiveSetting(const std::optional<std::string>& commandLine,
                                 const std::optional<std::string>& environment,
                                 const std::optional<std::string>& settingsFile) {
    for (const auto* choice : {&commandLine, &environment, &settingsFile}) {
        if (choice->has_value() && !(*choice)->empty()) {
            return **choice;
        }
    }
    return DefaultArchivePath();
}
