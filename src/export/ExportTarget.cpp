// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportTarget.h"

#include "recording/RecordingFile.h"

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads in a loop because read may return fewer bytes than asked; a file shorter than the magic,
// or a failing read, gives false.
bool StartsWithMagic(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    char head[sizeof kRecordingMagic] = {};
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Only a full head that matches the magic byte for byte counts.
    return got == sizeof head &&
           std::equal(std::begin(head), std::end(head), std::begin(kRecordingMagic));
}

} // namespace

ExportTarget CheckExportTarget(const std::string& output, const std::string& recording) {
    struct stat target {};
    // Any stat failure, such as no file by that name, makes the target free.
    if (::stat(output.c_str(), &target) != 0) {
        return ExportTarget::Free;
    }
    struct stat source {};
    // The same device and inode mean the same file, even when it is reached by another name or a
    // link, since stat follows links; an empty recording skips this test.
    if (!recording.empty() && ::stat(recording.c_str(), &source) == 0 &&
        source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
        return ExportTarget::TheRecording;
    }
    // Only a regular file is opened: a FIFO or a device must not be read, let alone waited on.
    if (S_ISREG(target.st_mode) && StartsWithMagic(output)) {
        return ExportTarget::AnotherRecording;
    }
    return ExportTarget::Free;
}

std::string ExportTargetRefusal(ExportTarget target, const std::string& output,
                                const std::string& recording) {
    // Each refusal ends with the same advice; the text depends on which recording would be lost
    // and whether the run has a file.
    const std::string advice = " Выберите другое имя файла.";
    if (target == ExportTarget::TheRecording) {
        return "Экспорт не записан: " + output + " - это файл самой записи " + recording + "." +
               advice;
    }
    // A run with no file of its own has no name to give, so only the output is named.
    if (recording.empty()) {
        return "Экспорт не записан: " + output + " - файл записи, он был бы потерян." + advice;
    }
    return "Экспорт записи " + recording + " не записан: " + output +
           " - другой файл записи, он был бы потерян." + advice;
}
