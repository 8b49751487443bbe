// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Archive.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

// libpq's connection parameters a URI may carry. Those the URI itself says (host, port, user,
// dbname), a password (it belongs in ~/.pgpass) and the client encoding the driver sets are not
// among them.
constexpr std::string_view kLibpqParameters[] = {"application_name",
                                                 "channel_binding",
                                                 "connect_timeout",
                                                 "fallback_application_name",
                                                 "gssencmode",
                                                 "gsslib",
                                                 "hostaddr",
                                                 "keepalives",
                                                 "keepalives_count",
                                                 "keepalives_idle",
                                                 "keepalives_interval",
                                                 "krbsrvname",
                                                 "options",
                                                 "passfile",
                                                 "requirepeer",
                                                 "service",
                                                 "ssl_max_protocol_version",
                                                 "ssl_min_protocol_version",
                                                 "sslcert",
                                                 "sslcompression",
                                                 "sslcrl",
                                                 "sslcrldir",
                                                 "sslkey",
                                                 "sslmode",
                                                 "sslrootcert",
                                                 "sslsni",
                                                 "target_session_attrs",
                                                 "tcp_user_timeout"};

constexpr std::string_view kPasswordParameters[] = {"password", "sslpassword"};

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

bool Known(std::string_view name) {
    return std::ranges::find(kLibpqParameters, name) != std::end(kLibpqParameters);
}

std::optional<int> WholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

// Puts the parameters that bound a wait into the limits; false for a value libpq would refuse.
bool ApplyLimit(ServerLimits& limits, const std::string& name, const std::string& value) {
    const bool isLimit = name == "connect_timeout" || name == "keepalives_idle" ||
                         name == "keepalives_interval" || name == "keepalives_count" ||
                         name == "tcp_user_timeout";
    if (!isLimit) {
        return true;
    }
    const std::optional<int> number = WholeNumber(value);
    if (!number) {
        return false;
    }
    if (name == "connect_timeout") {
        limits.connect = std::chrono::seconds(*number);
    } else if (name == "keepalives_idle") {
        limits.keepalivesIdle = std::chrono::seconds(*number);
    } else if (name == "keepalives_interval") {
        limits.keepalivesInterval = std::chrono::seconds(*number);
    } else if (name == "keepalives_count") {
        limits.keepalivesCount = *number;
    } else {
        limits.tcpUserTimeout = std::chrono::milliseconds(*number);
    }
    return true;
}

// name=value&... after the '?'; the first fault, if any, in `fault`.
bool ParseParameters(std::string_view query, ArchiveLocation& where, std::string& fault) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t equals = pair.find('=');
        const auto name = PercentDecode(pair.substr(0, equals));
        const auto value = PercentDecode(
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!name || !value || name->empty() || equals == std::string_view::npos) {
            return false;
        }
        if (std::ranges::find(kPasswordParameters, *name) != std::end(kPasswordParameters)) {
            fault = "пароль в адресе не указывают: его берут из ~/.pgpass, PGPASSFILE, "
                    "файла служб или PGPASSWORD";
            return false;
        }
        if (!Known(*name)) {
            fault = "параметр «" + *name + "» не известен PostgreSQL (libpq)";
            return false;
        }
        // The driver passes the parameters on separated by semicolons.
        if (value->find(';') != std::string::npos || value->find('\0') != std::string::npos) {
            fault = "в значении параметра «" + *name + "» не может быть «;»";
            return false;
        }
        if (!ApplyLimit(where.limits, *name, *value)) {
            fault = "параметру «" + *name + "» нужно целое число";
            return false;
        }
        where.parameters.emplace_back(*name, *value);
    }
    return true;
}

std::optional<ArchiveLocation> ParsePostgresUri(std::string_view rest, std::string& fault) {
    ArchiveLocation where;
    where.kind = ArchiveLocation::Kind::Postgres;
    if (rest.find('#') != std::string_view::npos) {
        return std::nullopt;
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        if (!ParseParameters(rest.substr(question + 1), where, fault)) {
            return std::nullopt;
        }
        rest = rest.substr(0, question);
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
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

std::optional<ArchiveLocation> ParseLocation(const std::string& text, std::string& fault) {
    if (text.empty()) {
        return std::nullopt;
    }
    for (const std::string_view scheme : kSchemes) {
        if (text.starts_with(scheme)) {
            return ParsePostgresUri(std::string_view(text).substr(scheme.size()), fault);
        }
    }
    ArchiveLocation where;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(text, error);
    where.sqlitePath = error ? text : absolute.lexically_normal().string();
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
    std::string fault;
    return ParseLocation(text, fault);
}

std::string ArchiveLocationFault(const std::string& text) {
    std::string fault;
    ParseLocation(text, fault);
    return fault;
}

namespace {

// The text with a password in the user's part and in the parameters replaced by `mask`, or,
// when mask is empty, taken out with its ':' or its whole parameter.
std::string MaskPassword(const std::string& text, const std::string& mask) {
    const std::size_t scheme = text.find("://");
    if (scheme == std::string::npos) {
        return text;
    }
    std::string out = text;
    const std::size_t userStart = scheme + 3;
    const std::size_t query = out.find('?', userStart);
    // The last '@' before the path ends the user's part, even after a stray '@' in it.
    const std::size_t path = out.find('/', userStart);
    const std::size_t at = out.rfind('@', std::min(path, query));
    if (at != std::string::npos && at >= userStart) {
        const std::size_t colon = out.find(':', userStart);
        if (colon != std::string::npos && colon < at) {
            out = out.substr(0, mask.empty() ? colon : colon + 1) + mask + out.substr(at);
        }
    }
    // A password given as a parameter, however it is spelt.
    std::size_t start = out.find('?');
    while (start != std::string::npos && start + 1 < out.size()) {
        const std::size_t end = out.find('&', start + 1);
        const std::size_t pairEnd = end == std::string::npos ? out.size() : end;
        const std::size_t equals = out.find('=', start + 1);
        std::string name = out.substr(start + 1, std::min(equals, pairEnd) - start - 1);
        if (const auto decoded = PercentDecode(name)) {
            name = *decoded;
        }
        std::ranges::transform(name, name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::ranges::find(kPasswordParameters, name) == std::end(kPasswordParameters)) {
            start = end;
        } else if (!mask.empty()) {
            if (equals < pairEnd) {
                out.replace(equals + 1, pairEnd - equals - 1, mask);
            }
            start = out.find('&', start + 1);
        } else {
            // Drops "&name=value", or "name=value&" right after the '?'.
            if (out[start] == '&') {
                out.erase(start, pairEnd - start);
            } else {
                out.erase(start + 1, pairEnd - start - (end == std::string::npos ? 1 : 0));
            }
            if (start >= out.size() || (out[start] == '?' && start + 1 >= out.size())) {
                start = std::string::npos;
            }
        }
    }
    if (!out.empty() && out.back() == '?') {
        out.pop_back();
    }
    return out;
}

} // namespace

std::string LocationWithoutPassword(const std::string& text) {
    return MaskPassword(text, "***");
}

std::string LocationToKeep(const std::string& text) {
    return MaskPassword(text, "");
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
