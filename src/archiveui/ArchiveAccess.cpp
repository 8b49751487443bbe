// SPDX-License-Identifier: GPL-3.0-or-later
#include "archiveui/ArchiveAccess.h"

#include <QString>
#include <cstdlib>

// Forwards to LocationWithoutPassword, so every message built from a typed location, here and in
// the window, hides its password the same way.
std::string WithoutPassword(const std::string& text) {
    return LocationWithoutPassword(text);
}

ArchiveSettings ArchiveAccess::ReadSettings() const {
    // A fresh QSettings is made for each read and is destroyed when the unique_ptr leaves scope;
    // settings must be set, since calling an empty std::function throws std::bad_function_call.
    const std::unique_ptr<QSettings> file = settings();
    return ReadArchiveSettings(*file);
}

void ArchiveAccess::WriteSettings(const ArchiveSettings& archive) const {
    const std::unique_ptr<QSettings> file = settings();
    WriteArchiveSettings(*file, archive);
    // Runs after the values are written, so it applies to the file as it now stands.
    KeepSettingsPrivate(*file);
}

std::optional<std::string> ArchiveAccess::Override() const {
    std::optional<std::string> fromEnvironment;
    // A test hook, when set, replaces the environment entirely: TERMIX_ARCHIVE is then not read at
    // all.
    if (variable) {
        fromEnvironment = variable();
    } else if (const char* value = std::getenv("TERMIX_ARCHIVE")) {
        fromEnvironment = std::string(value);
    }
    // An empty value from either source counts as unset, so TERMIX_ARCHIVE set to nothing falls
    // back to the settings.
    if (fromEnvironment && fromEnvironment->empty())
        fromEnvironment.reset();
    return fromEnvironment;
}

ArchiveResult<ArchiveLocation> ArchiveAccess::Location() const {
    const std::optional<std::string> fromEnvironment = Override();
    std::string stored = ReadSettings().location;
    // When both the stored location and defaultPath are empty, nullopt is passed and
    // ChooseArchiveSetting decides what remains.
    if (stored.empty())
        stored = defaultPath;
    const std::string text =
        ChooseArchiveSetting(std::nullopt, fromEnvironment,
                             stored.empty() ? std::nullopt : std::optional<std::string>(stored));
    ArchiveResult<ArchiveLocation> result;
    if (std::optional<ArchiveLocation> location = ParseArchiveLocation(text)) {
        result.value = std::move(*location);
        // The test limits are applied only to a location that parsed; a failed parse carries no
        // value to change.
        if (limits)
            result.value->limits = *limits;
    } else {
        // An empty fault picks the general message; otherwise the parameter message also names the
        // fault. Both show the text with its password hidden.
        const std::string fault = ArchiveLocationFault(text);
        const QString shown = QString::fromStdString(WithoutPassword(text));
        const QString message = fault.empty()
                                    ? QString::fromUtf8(kArchiveBadLocationText).arg(shown)
                                    : QString::fromUtf8(kArchiveBadParameterText)
                                          .arg(shown, QString::fromStdString(fault));
        result.error = ArchiveError{ArchiveErrorKind::CannotOpen, message.toStdString()};
    }
    return result;
}

ArchiveActor ArchiveAccess::Actor() const {
    return actor ? actor() : CurrentActor();
}

ArchiveResult<std::unique_ptr<Archive>> OpenArchiveAt(const ArchiveResult<ArchiveLocation>& where,
                                                      ArchiveActor actor, ArchiveOpenMode mode) {
    // A location that failed to parse is passed on with its own error, without trying to open
    // anything.
    if (!where.Ok())
        return {std::nullopt, where.error};
    return Archive::Open(*where.value, std::move(actor), mode);
}
