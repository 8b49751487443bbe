// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// A record of every USB transfer, appended to a file for a fault report. One line each:
//   t=<monotonic seconds> <IN|OUT> ep=0x<endpoint> len=<transferred>/<requested>
//   status=<name>[/<library's own name>] data=<bytes in hex>
// OUT lines carry the bytes the program sent (all it asked to send), IN lines the bytes that
// came back. Opening and closing the device get lines of their own (OPEN, CLOSE), and every
// process that opens the file first writes a comment line ("# ...") saying who it is.
class UsbTrace {
public:
    // Where the trace says, once, that it cannot be written any longer.
    using ErrorSink = std::function<void(const std::string& message)>;

    // Opens file for appending; Error() says why when that failed. Only a regular file (or a
    // link to one) is a trace: a pipe, a device, a socket or a folder is refused without
    // waiting on it. The first write that fails ends the trace and is told to sink.
    explicit UsbTrace(const std::filesystem::path& file, ErrorSink sink = nullptr);
    ~UsbTrace();
    UsbTrace(const UsbTrace&) = delete;
    UsbTrace& operator=(const UsbTrace&) = delete;

    // The trace named by TERMIX_USB_TRACE, one for the whole process; null when the variable
    // is unset or empty, or when the file cannot be opened. Both that and a write that fails
    // later are said once on stderr.
    static std::shared_ptr<UsbTrace> FromEnvironment();

    // For the one thread that opened it: whether the trace is written, and why not (the open
    // or the first write that failed).
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Error() const { return m_error; }

    enum class Direction { In, Out };
    // status is a UsbStatus; detail the USB library's own name for a failure, if any.
    void Transfer(Direction direction, std::uint8_t endpoint, std::uint32_t requested,
                  std::uint32_t transferred, int status, std::string_view detail,
                  const std::uint8_t* bytes);
    void Open(std::string_view device, int status, std::string_view detail);
    void Close(std::string_view device);

private:
    void Append(std::string line);

    std::mutex m_mutex;
    int m_fd = -1;
    std::string m_error;
    std::string m_path;
    ErrorSink m_sink;
};

// "ok", "read-timeout", ... for a UsbStatus.
std::string_view UsbStatusName(int status);
