// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveSettings.h"

#include <QFile>
#include <QSettings>
#include <pwd.h>
#include <unistd.h>

// A missing Location gives an empty string, which means the default path. A missing AddDownloads
// gives true. The location goes through LocationToKeep on reading as well as on writing, so a
// value stored by hand is treated the same way as one the program wrote.
ArchiveSettings ReadArchiveSettings(QSettings& settings) {
    ArchiveSettings archive;
    settings.beginGroup("Archive");
    // A password an older version kept is not used: it belongs in PostgreSQL's own places.
    archive.location =
        LocationToKeep(settings.value("Location", QString()).toString().toStdString());
    archive.addDownloads = settings.value("AddDownloads", true).toBool();
    settings.endGroup();
    return archive;
}

void WriteArchiveSettings(QSettings& settings, const ArchiveSettings& archive) {
    settings.beginGroup("Archive");
    settings.setValue("Location", QString::fromStdString(LocationToKeep(archive.location)));
    settings.setValue("AddDownloads", archive.addDownloads);
    settings.endGroup();
}

// sync runs first so the file is on disk before its permissions are set. The file is left alone
// when settings have no file name or nothing was written yet.
void KeepSettingsPrivate(QSettings& settings) {
    settings.sync();
    const QString file = settings.fileName();
    if (!file.isEmpty() && QFile::exists(file)) {
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Uses the effective user id. When the system has no passwd entry for it, the number itself
// becomes the name, so the user is never empty.
ArchiveActor CurrentActor() {
    ArchiveActor actor;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) {
        actor.user = entry->pw_name;
    } else {
        actor.user = std::to_string(::geteuid());
    }
    // Zero-filled, and gethostname gets one byte less than the buffer, so a name cut short still
    // ends in a NUL. When the call fails the host stays empty.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        actor.host = host;
    }
    return actor;
}

// Opens the archive, creating it when missing, then adds the bytes. The first failure's message is
// returned as it stands. Anything thrown as std::exception becomes a message naming the archive.
std::optional<std::string> ArchiveDownloadedRun(const ArchiveLocation& where, ArchiveActor actor,
                                                std::span<const std::uint8_t> rec0Bytes,
                                                const std::string& savedPath) {
    try {
        auto opened = Archive::Open(where, std::move(actor), ArchiveOpenMode::CreateIfMissing);
        if (!opened.Ok()) {
            return opened.error->message;
        }
        auto added = (*opened.value)->Add(rec0Bytes, savedPath);
        if (!added.Ok()) {
            return added.error->message;
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return "Запись не добавлена в архив «" + where.DisplayName() + "»: " + e.what();
    }
}

std::string NotArchivedWarning(const std::string& reason) {
    return "Внимание: запись сохранена в файл, но не добавлена в архив. " + reason;
}
