// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "platform/FileErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// As many links in a row as the kernel itself follows before it reports a loop.
constexpr int kMaxLinks = 40;

// The kernel's rule for links in sticky world-writable folders such as /tmp: a link there is
// followed only when it belongs to the follower or to the folder's owner. The links here are
// read, not opened, so the kernel never applies the rule to them itself.
bool MayFollow(const fs::path& link, const struct stat& linkStat) {
    if (linkStat.st_uid == ::geteuid()) {
        return true;
    }
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0) {
        return false;
    }
    const bool stickyShared =
        (folderStat.st_mode & S_ISVTX) != 0 && (folderStat.st_mode & S_IWOTH) != 0;
    return !stickyShared || folderStat.st_uid == linkStat.st_uid;
}

// The file the bytes really belong to: every link on the way is followed, a dangling one too,
// so the file is made or replaced where the last link points and all the links survive.
// Gives 0, ELOOP for a chain that does not end, or EACCES with linkRefused for a link that
// MayFollow refuses.
int ResolveTarget(const fs::path& path, fs::path& target, bool& linkRefused) {
    fs::path current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return 0;
        }
        if (!MayFollow(current, st)) {
            linkRefused = true;
            return EACCES;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            return ec.value();
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return ELOOP;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Root replacing a user's file hands the new one back to that user. Anyone else keeps what
// the system lets them give, the group at least when they belong to it; what cannot be given
// stays the writer's, and the file is written all the same.
void KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) {
        return;
    }
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // When this fails too, the file stays the writer's.
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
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

// The temporary file in the target's folder. Its name is short, so that a target whose own
// name is as long as the system allows still has room beside it. Unless it has been renamed
// into place, it is gone when this ends, also when the producer throws.
class Temporary {
public:
    explicit Temporary(const fs::path& folder)
        : m_path((folder / ".termix-XXXXXX").string()), m_fd(::mkostemp(m_path.data(), O_CLOEXEC)),
          m_created(m_fd >= 0) {}
    ~Temporary() {
        Close();
        if (m_created && !m_renamed) {
            ::unlink(m_path.c_str());
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int Fd() const { return m_fd; }

    int Close() {
        if (m_fd < 0) {
            return 0;
        }
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

    // Gives 0 or the errno of the rename.
    int RenameTo(const fs::path& target) {
        if (::rename(m_path.c_str(), target.c_str()) != 0) {
            return errno;
        }
        m_renamed = true;
        return 0;
    }

private:
    std::string m_path;
    int m_fd;
    bool m_created;
    bool m_renamed = false;
};

} // namespace

FileSink::FileSink(int fd) : m_fd(fd) {
    m_buffer.reserve(kBufferSize);
}

void FileSink::Write(std::string_view bytes) {
    if (m_error != 0) {
        return;
    }
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        if (!WriteOut(m_buffer)) {
            return;
        }
        m_buffer.clear();
        if (bytes.size() >= kBufferSize) {
            WriteOut(bytes);
            return;
        }
    }
    m_buffer.append(bytes);
}

int FileSink::Flush() {
    if (m_error == 0 && WriteOut(m_buffer)) {
        m_buffer.clear();
    }
    return m_error;
}

bool FileSink::WriteOut(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            m_error = n == 0 || errno == 0 ? EIO : errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

FileWriteResult WriteFileAtomically(const fs::path& path, std::string_view bytes,
                                    bool createFolders) {
    return StreamFileAtomically(
        path, [bytes](FileSink& sink) { sink.Write(bytes); }, createFolders);
}

FileWriteResult StreamFileAtomically(const fs::path& path,
                                     const std::function<void(FileSink&)>& produce,
                                     bool createFolders) {
    fs::path target;
    bool linkRefused = false;
    if (const int error = ResolveTarget(path, target, linkRefused); error != 0) {
        FileWriteResult result = Failed(error);
        result.linkRefused = linkRefused;
        return result;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (createFolders) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }

    mode_t mode = NewFileMode();
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) {
        // A loop in the folders on the way, a name too long, a folder we may not search.
        return Failed(errno);
    }
    if (replacing) {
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

    Temporary temporary(folder);
    if (temporary.Fd() < 0) {
        FileWriteResult result = Failed(errno);
        result.folderRefused = true;
        return result;
    }
    FileSink sink(temporary.Fd());
    produce(sink);
    int error = sink.Flush();
    if (error == 0 && replacing) {
        // Before the mode: a change of owner clears the set-user and set-group bits.
        KeepOwner(temporary.Fd(), old);
    }
    if (error == 0 && (::fchmod(temporary.Fd(), mode) != 0 || ::fsync(temporary.Fd()) != 0)) {
        error = errno;
    }
    if (temporary.Close() != 0 && error == 0) {
        error = errno;
    }
    if (error == 0) {
        error = temporary.RenameTo(target);
    }
    if (error != 0) {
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
    if (result.linkRefused) {
        return "Запись в " + path +
               " отклонена: это символическая ссылка другого пользователя в общей папке.";
    }
    if (result.folderRefused) {
        const fs::path folder =
            fs::path(path).has_parent_path() ? fs::path(path).parent_path() : fs::path(".");
        return FolderErrorText(result.error, path, folder.string());
    }
    return FileErrorText(result.error, path);
}
