// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteSink.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct FileWriteResult {
    int error = 0;              // errno of the step that failed; 0 when the file is written
    bool notRegular = false;    // the target is a device, FIFO or socket and was left alone
    bool folderRefused = false; // the target's folder took no new file (missing, not writable)
    bool linkRefused = false;   // a link in a sticky shared folder that belongs to another user

    bool Ok() const { return error == 0; }
};

// The bytes on their way into the temporary file. They are gathered into a buffer of a fixed
// size and written whenever it fills, so memory does not grow with the file. The first error
// is kept and every later write does nothing.
class FileSink final : public ByteSink {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    explicit FileSink(int fd);
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(std::string_view bytes) override;
    bool Failed() const { return m_error != 0; }

    // Writes what is still buffered; the errno of the first failure, 0 when all is written.
    int Flush();

private:
    bool WriteOut(std::string_view bytes);

    int m_fd;
    int m_error = 0;
    std::string m_buffer;
};

// The one way this program writes a file. The bytes go to a temporary file in the target's
// own folder, which replaces the target only once every byte of it is on disk; so a failure
// at any step leaves an existing file as it was and no temporary behind. A replaced file keeps
// its permission bits, and its owner and group where the writer may give them (root may); a
// symbolic link is written through to its target and stays a link, a dangling one too (its
// target is made); a link loop, a target that is not a regular file and a link the kernel's
// rule for sticky world-writable folders would not follow are refused. File and folder are
// synced before success.
// createFolders: missing folders on the way are made first (for the settings folder).
FileWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                    bool createFolders = false);

// The same for output made piece by piece: produce writes the bytes into the sink, which
// passes them on to the temporary file as its buffer fills.
FileWriteResult StreamFileAtomically(const std::filesystem::path& path,
                                     const std::function<void(FileSink&)>& produce,
                                     bool createFolders = false);

// What to tell the user about a failed write: the file error text with the path in it.
std::string FileWriteMessage(const FileWriteResult& result, const std::string& path);
