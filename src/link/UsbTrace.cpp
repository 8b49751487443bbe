// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/UsbTrace.h"

#include "link/UsbLibrary.h"
#include "platform/FileErrorText.h"
#include "platform/TerminalText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The monotonic clock does not jump when the wall clock is set, so gaps between lines stay true;
// seconds and microseconds, e.g. tv_sec 12 and tv_nsec 3456789 give "t=12.003456".
std::string MonotonicStamp() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char text[48];
    std::snprintf(text, sizeof text, "t=%lld.%06ld", static_cast<long long>(now.tv_sec),
                  now.tv_nsec / 1000);
    return text;
}

// The library's detail is added only for a failure, so a success line is just its status name;
// e.g. busy with detail "a\nb" gives "status=busy/a b".
std::string StatusText(int status, std::string_view detail) {
    std::string text = "status=" + std::string(UsbStatusName(status));
    if (status != kUsbSuccess && !detail.empty()) {
        text += '/';
        for (const char c : detail) {
            text += c == '\n' || c == '\r' ? ' ' : c; // one line per event
        }
    }
    return text;
}

// A folder gets the same reason text as EISDIR elsewhere; every other kind that is not a regular
// file gets one fixed sentence.
std::string NotRegularReason(mode_t mode) {
    return S_ISDIR(mode) ? FileErrorReason(EISDIR) : "это не обычный файл";
}

} // namespace

// Any code not listed, including ones a library adds later, reads "unknown" rather than failing.
std::string_view UsbStatusName(int status) {
    switch (status) {
    case kUsbSuccess:
        return "ok";
    case kUsbDeviceNotFound:
        return "not-found";
    case kUsbInvalidHandle:
        return "invalid-handle";
    case kUsbAccessDenied:
        return "access-denied";
    case kUsbBusy:
        return "busy";
    case kUsbReadError:
        return "read-error";
    case kUsbWriteError:
        return "write-error";
    case kUsbReadTimedOut:
        return "read-timeout";
    case kUsbWriteTimedOut:
        return "write-timeout";
    case kUsbInvalidParameter:
        return "invalid-parameter";
    default:
        return "unknown";
    }
}

UsbTrace::UsbTrace(const std::filesystem::path& file, ErrorSink sink)
    : m_path(file.string()), m_sink(std::move(sink)) {
    // Asked before the open: opening a device or a pipe may wait or do something of its own.
    // Links are followed, so a link to a regular file is a trace like the file.
    struct stat before {};
    // A failed stat, such as for a file that does not exist yet, is not an error here: the open
    // below creates it.
    if (::stat(file.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        m_error = NotRegularReason(before.st_mode);
        return;
    }
    // Non-blocking, so that a pipe put there after the check cannot make the open wait.
    const int fd = ::open(file.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        m_error = FileErrorReason(errno);
        return;
    }
    struct stat opened {};
    // Checked again on the descriptor itself, since the name may point elsewhere between the stat
    // and the open.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        m_error = NotRegularReason(opened.st_mode);
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor is kept only after every check has passed, so IsOpen is false on each failure
    // path above.
    m_fd = fd;
    // "?" stays in the header when localtime_r fails.
    char wall[32] = "?";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(wall, sizeof wall, "%Y-%m-%d %H:%M:%S", &local);
    }
    // The header pairs the wall time with a monotonic stamp, so the t= values of later lines can
    // be placed in real time; it goes through Append like every other line.
    Append("# Termix USB trace: pid " + std::to_string(::getpid()) + ", " + wall + ", " +
           MonotonicStamp());
}

UsbTrace::~UsbTrace() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// A function-local static is initialised once, even with several threads calling, so the variable
// is read and any open error printed only on the first call; later calls return the same pointer.
std::shared_ptr<UsbTrace> UsbTrace::FromEnvironment() {
    static const std::shared_ptr<UsbTrace> trace = []() -> std::shared_ptr<UsbTrace> {
        const char* file = std::getenv("TERMIX_USB_TRACE");
        if (file == nullptr || *file == '\0') {
            return nullptr;
        }
        auto opened = std::make_shared<UsbTrace>(file, [](const std::string& message) {
            std::fprintf(stderr, "%s\n", message.c_str());
        });
        if (!opened->IsOpen()) {
            std::fprintf(stderr, "TERMIX_USB_TRACE: не удалось открыть файл %s: %s\n",
                         TerminalText(file).c_str(), opened->Error().c_str());
            return nullptr;
        }
        return opened;
    }();
    return trace;
}

// For OUT the requested bytes are dumped and for IN only those received; e.g. OUT of 3 bytes 01 AB
// FF gives "len=3/3 ... data=01 ab ff", and null bytes leave data= empty.
void UsbTrace::Transfer(Direction direction, std::uint8_t endpoint, std::uint32_t requested,
                        std::uint32_t transferred, int status, std::string_view detail,
                        const std::uint8_t* bytes) {
    const bool in = direction == Direction::In;
    char head[96];
    std::snprintf(head, sizeof head, " %s ep=0x%02x len=%u/%u ", in ? "IN" : "OUT", endpoint,
                  transferred, requested);
    std::string line = MonotonicStamp() + head + StatusText(status, detail) + " data=";
    const std::uint32_t shown = in ? transferred : requested;
    static constexpr char kHex[] = "0123456789abcdef";
    // Each byte takes at most three characters: two hex digits and a space.
    line.reserve(line.size() + shown * 3);
    for (std::uint32_t i = 0; bytes != nullptr && i < shown; ++i) {
        if (i > 0) {
            line += ' ';
        }
        // High nibble first, then low, each looked up in kHex.
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0x0F];
    }
    Append(std::move(line));
}

// status and detail are formatted as for a transfer, so a failed open carries the library's own
// name too.
void UsbTrace::Open(std::string_view device, int status, std::string_view detail) {
    Append(MonotonicStamp() + " OPEN " + std::string(device) + " " + StatusText(status, detail));
}

void UsbTrace::Close(std::string_view device) {
    Append(MonotonicStamp() + " CLOSE " + std::string(device));
}

// The newline is added before taking the lock, so the locked part is only the write loop; the
// mutex keeps threads of this process from mixing their lines.
void UsbTrace::Append(std::string line) {
    line += '\n';
    // One write per line: processes that share the file never interleave within a line.
    const std::lock_guard lock(m_mutex);
    // After a failed write the descriptor is -1, so every later line is dropped here and the sink
    // is told only once.
    if (m_fd < 0) {
        return;
    }
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        // A write cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is treated as EIO, since it would otherwise loop forever.
        if (n <= 0) {
            // A full disk is not the logger's fault: the exchange goes on, untraced, since a
            // trace with holes would mislead; said once.
            const int error = n < 0 ? errno : EIO;
            ::close(m_fd);
            m_fd = -1;
            m_error = FileErrorReason(error);
            if (m_sink) {
                m_sink("TERMIX_USB_TRACE: не удалось записать в файл " + TerminalText(m_path) +
                       ": " + m_error + "; запись обмена остановлена.");
            }
            return;
        }
        // A partial write advances past what was written, and the rest is written on the next
        // pass.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}
