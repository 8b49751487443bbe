#include "platform/AtomicFile.h"

#include "platform/FileErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The file the bytes really belong to: every link on the way is followed, so a link to a
// link still ends at the file and all the links survive.
fs::path ResolveTarget(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) {
        return path;
    }
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

bool WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void SyncFolder(const fs::path& folder) {
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileWriteResult Failed(int error) {
    return {error != 0 ? error : EIO, false};
}

} // namespace

FileWriteResult WriteFileAtomically(const fs::path& path, std::string_view bytes,
                                    bool createFolders) {
    const fs::path target = ResolveTarget(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (createFolders) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }

    mode_t mode = NewFileMode();
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            return Failed(EISDIR);
        }
        if (!S_ISREG(old.st_mode)) {
            return {EINVAL, true};
        }
        // Renaming over a file we may not write would get round its protection.
        if (::access(target.c_str(), W_OK) != 0) {
            return Failed(errno);
        }
        mode = old.st_mode & 07777;
    }

    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return Failed(errno);
    }
    int error = 0;
    if (!WriteFully(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Failed(error);
    }
    // The rename is only durable once the folder itself is on disk.
    SyncFolder(folder);
    return {};
}

std::string FileWriteMessage(const FileWriteResult& result, const std::string& path) {
    if (result.notRegular) {
        return "Запись в " + path + " невозможна: это не обычный файл.";
    }
    return FileErrorText(result.error, path);
}
