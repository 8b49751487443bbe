// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/UsbTrace.h"

#include "link/SimulatedLogger.h"
#include "support/Privileges.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

// A missing or unreadable file yields an empty vector.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The line without its time, which only has to be a monotonic stamp.
std::string Untimed(const std::string& line) {
    // The stamp is "t=", whole seconds, a point, six digits and a space at the line's start. A
    // line without it is reported as a failure but is still returned unchanged.
    static const std::regex stamp(R"(^t=\d+\.\d{6} )");
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    return std::regex_replace(line, stamp, "");
}

// The image has no recorded data, and FailRead(2, Timeout) makes the second read time out. The
// trace then has six lines: header, OPEN, OUT, two IN and CLOSE. Each transfer line gives the
// endpoint (0x01 out, 0x81 in), bytes moved out of bytes asked, the status and the bytes in hex.
TEST(UsbTrace, EveryTransferOfTheSimulatedLoggerWithBytesAndStatus) {
    TempDir dir;
    ASSERT_EQ(WriteLoggerImage(dir / "logger.img", SampleBlock(0), {}), "");
    const auto file = dir / "usb.trace";
    SimulatedLogger usb(dir / "logger.img");
    usb.SetTrace(std::make_shared<UsbTrace>(file));
    usb.FailRead(2, SimulatedLogger::Failure::Timeout);

    UsbHandle h = kNoHandle;
    ASSERT_EQ(usb.Open(0, &h), kUsbSuccess);
    const std::uint8_t start[] = {0x00, 0x10, 0x01};
    std::uint32_t count = 0;
    ASSERT_EQ(usb.Write(h, start, 3, &count, nullptr), kUsbSuccess);
    std::uint8_t answer[3] = {};
    ASSERT_EQ(usb.Read(h, answer, 3, &count, nullptr), kUsbSuccess);
    std::uint8_t block[64] = {};
    EXPECT_EQ(usb.Read(h, block, 64, &count, nullptr), kUsbReadTimedOut);
    usb.Close(h);

    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_TRUE(lines[0].starts_with("# Termix USB trace: pid ")) << lines[0];
    const std::string image = (dir / "logger.img").string();
    EXPECT_EQ(Untimed(lines[1]), "OPEN simulated:" + image + " status=ok");
    EXPECT_EQ(Untimed(lines[2]), "OUT ep=0x01 len=3/3 status=ok data=00 10 01");
    EXPECT_EQ(Untimed(lines[3]), "IN ep=0x81 len=3/3 status=ok data=a5 00 00");
    EXPECT_EQ(Untimed(lines[4]), "IN ep=0x81 len=0/64 status=read-timeout data=");
    EXPECT_EQ(Untimed(lines[5]), "CLOSE simulated:" + image);
}

// An existing file is appended to, so its first line survives and the header lands on line two. An
// unopenable path leaves the trace closed with an error, and Close on it is harmless.
TEST(UsbTrace, AppendsToWhatIsThereAndSaysWhenItCannotOpen) {
    TempDir dir;
    const auto file = dir / "usb.trace";
    WriteAll(file, std::string("earlier report\n"));
    {
        UsbTrace trace(file);
        ASSERT_TRUE(trace.IsOpen());
        trace.Close("x");
    }
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "earlier report");
    EXPECT_EQ(Untimed(lines[2]), "CLOSE x");

    UsbTrace nowhere(dir / "no-such-folder" / "usb.trace");
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_FALSE(nowhere.Error().empty());
    nowhere.Close("x"); // harmless
}

// A pipe, a device, a socket or a folder is no trace: refused at once, never waited on.
TEST(UsbTrace, OnlyARegularFileOrALinkToOneIsATrace) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A reader on the pipe, so that an open that does not refuse it does not hang the test.
    const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // bind creates the socket file that the trace is then given as a path.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");

    struct Case {
        std::filesystem::path file;
        std::string error;
    };
    // A link to the FIFO is refused like the FIFO itself, and a folder gets its own message.
    for (const Case& c :
         {Case{dir / "fifo", "это не обычный файл"},
          Case{dir / "link-to-fifo", "это не обычный файл"},
          Case{"/dev/null", "это не обычный файл"}, Case{dir / "sock", "это не обычный файл"},
          Case{dir / "folder", "это папка, а не файл"}}) {
        UsbTrace trace(c.file);
        EXPECT_FALSE(trace.IsOpen()) << c.file;
        EXPECT_EQ(trace.Error(), c.error) << c.file;
        trace.Close("x");
    }
    char byte = 0;
    // A read of 0 or less on the pipe shows that no header was written through any of the refused
    // opens.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    ::close(reader);
    ::close(listener);

    // A link to a regular file is written through and stays a link.
    WriteAll(dir / "real.trace", std::string());
    std::filesystem::create_symlink(dir / "real.trace", dir / "link.trace");
    {
        UsbTrace trace(dir / "link.trace");
        ASSERT_TRUE(trace.IsOpen()) << trace.Error();
        trace.Close("x");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.trace"));
    // Two lines, the header and CLOSE, reached the target file through the link.
    EXPECT_EQ(Lines(dir / "real.trace").size(), 2U);
}

// A full disk stops the trace and is told once; the transfers themselves go on.
TEST(UsbTrace, AFailedWriteIsToldOnceAndEndsTheTrace) {
    TempDir dir;
    const auto file = dir / "usb.trace";
    // The file is already filled to kLimit bytes and the same number is given to FileSizeLimit, so
    // the first append cannot fit.
    constexpr off_t kLimit = 4096;
    WriteAll(file, std::string());
    std::filesystem::resize_file(file, kLimit);
    std::vector<std::string> told;
    {
        const FileSizeLimit limit(kLimit);
        // The callback collects what the trace reports. Open, Transfer and Close all run, yet only
        // one message is expected, the trace then counts as closed, and the file keeps its size.
        UsbTrace trace(dir / "usb.trace", [&](const std::string& m) { told.push_back(m); });
        trace.Open("dev", 0, "");
        const std::uint8_t bytes[3] = {1, 2, 3};
        trace.Transfer(UsbTrace::Direction::Out, 1, 3, 3, 0, "", bytes);
        trace.Close("dev");
        EXPECT_FALSE(trace.IsOpen());
    }
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0], "TERMIX_USB_TRACE: не удалось записать в файл " + file.string() +
                           ": нет места на диске; запись обмена остановлена.");
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(kLimit));
}

} // namespace
