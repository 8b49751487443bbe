// SPDX-License-Identifier: GPL-3.0-or-later
#include "archiveui/ArchiveAccess.h"

#include <QString>
#include <cstdlib>

std::string WithoutPassword(const std::string& text) {
    const std::size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return text;
    const std::size_t userStart = scheme + 3;
    // The last '@' before the path ends the user's part, even after a stray '@' in it.
    const std::size_t path = text.find('/', userStart);
    const std::size_t at = text.rfind('@', path == std::string::npos ? std::string::npos : path);
    if (at == std::string::npos || at < userStart)
        return text;
    const std::size_t colon = text.find(':', userStart);
    if (colon == std::string::npos || colon > at)
        return text;
    return text.substr(0, colon + 1) + "***" + text.substr(at);
}

ArchiveSettings ArchiveAccess::ReadSettings() const {
    const std::unique_ptr<QSettings> file = settings();
    return ReadArchiveSettings(*file);
}

void ArchiveAccess::WriteSettings(const ArchiveSettings& archive) const {
    const std::unique_ptr<QSettings> file = settings();
    WriteArchiveSettings(*file, archive);
    file->sync();
}

std::optional<std::string> ArchiveAccess::Override() const {
    std::optional<std::string> fromEnvironment;
    if (variable) {
        fromEnvironment = variable();
    } else if (const char* value = std::getenv("TERMIX_ARCHIVE")) {
        fromEnvironment = std::string(value);
    }
    if (fromEnvironment && fromEnvironment->empty())
        fromEnvironment.reset();
    return fromEnvironment;
}

ArchiveResult<ArchiveLocation> ArchiveAccess::Location() const {
    const std::optional<std::string> fromEnvironment = Override();
    std::string stored = ReadSettings().location;
    if (stored.empty())
        stored = defaultPath;
    const std::string text =
        ChooseArchiveSetting(std::nullopt, fromEnvironment,
                             stored.empty() ? std::nullopt : std::optional<std::string>(stored));
    ArchiveResult<ArchiveLocation> result;
    if (std::optional<ArchiveLocation> location = ParseArchiveLocation(text))
        result.value = std::move(*location);
    else
        result.error = ArchiveError{ArchiveErrorKind::CannotOpen,
                                    QString::fromUtf8(kArchiveBadLocationText)
                                        .arg(QString::fromStdString(WithoutPassword(text)))
                                        .toStdString()};
    return result;
}

ArchiveActor ArchiveAccess::Actor() const {
    return actor ? actor() : CurrentActor();
}

ArchiveResult<std::unique_ptr<Archive>> OpenArchiveAt(const ArchiveResult<ArchiveLocation>& where,
                                                      ArchiveActor actor, ArchiveOpenMode mode) {
    if (!where.Ok())
        return {std::nullopt, where.error};
    return Archive::Open(*where.value, std::move(actor), mode);
}
