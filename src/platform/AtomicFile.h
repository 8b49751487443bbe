#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct FileWriteResult {
    int error = 0;           // errno of the step that failed; 0 when the file is written
    bool notRegular = false; // the target is a device, FIFO or socket and was left alone

    bool Ok() const { return error == 0; }
};

// The one way this program writes a file. The bytes go to a temporary file in the target's
// own folder, which replaces the target only once every byte of it is on disk; so a failure
// at any step leaves an existing file as it was and no temporary behind. A replaced file keeps
// its permission bits; a symbolic link is written through to its target and stays a link; a
// target that is not a regular file is refused. File and folder are synced before success.
// createFolders: missing folders on the way are made first (for the settings folder).
FileWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                    bool createFolders = false);

// What to tell the user about a failed write: the file error text with the path in it.
std::string FileWriteMessage(const FileWriteResult& result, const std::string& path);
