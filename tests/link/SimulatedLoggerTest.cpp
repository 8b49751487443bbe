// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SimulatedLogger.h"

#include "link/LibusbLibrary.h"
#include "link/UsbLibraryFactory.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opens device 0 on construction and closes the handle on destruction. A failed open is only an
// EXPECT, so the test goes on with kNoHandle.
struct Session {
    explicit Session(const std::filesystem::path& image) : usb(image) {
        EXPECT_EQ(usb.Open(0, &handle), kUsbSuccess);
    }
    ~Session() { usb.Close(handle); }
    // Returns only the write status; the count of bytes written is dropped.
    int Send(const Bytes& bytes) {
        std::uint32_t done = 0;
        return usb.Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done,
                         nullptr);
    }
    // The next answer, or nothing when the logger stays silent.
    Bytes Receive(std::uint32_t len) {
        Bytes buf(len);
        std::uint32_t got = 0;
        // Any failed read, including a timeout, becomes an empty vector, which the tests compare
        // with Bytes{} to mean the logger stayed silent.
        if (usb.Read(handle, buf.data(), len, &got, nullptr) != kUsbSuccess) {
            return {};
        }
        // Trimmed to the bytes actually received, so a short answer compares by its true length.
        buf.resize(got);
        return buf;
    }
    SimulatedLogger usb;
    UsbHandle handle = kNoHandle;
};

// A 01 40 00 request followed by a 64-byte block is acknowledged with 0xFF. The image then holds
// only the block, the earlier data is gone, mode 0640 is kept, and the directory holds a single
// file.
TEST(SimulatedLogger, ConfigurationWriteReplacesTheImageWhole) {
    TempDir dir;
    const auto image = dir / "logger.img";
    ASSERT_EQ(WriteLoggerImage(image, SampleBlock(50), PatternData(100)), "");
    ::chmod(image.c_str(), 0640);
    const ConfigBytes block = SampleBlock(0);

    Session s(image);
    s.Send({0x01, 0x40, 0x00});
    s.Send(Bytes(block.begin(), block.end()));
    EXPECT_EQ(s.Receive(1), (Bytes{0xFF}));
    EXPECT_EQ(ReadAll(image), Bytes(block.begin(), block.end()));
    struct stat st {};
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640U);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // The new run has nothing recorded yet.
    s.Send({0x00, 0x10, 0x01});
    const Bytes answer = s.Receive(3);
    ASSERT_EQ(answer.size(), 3U);
    EXPECT_EQ(answer[1], 0);
    EXPECT_EQ(answer[2], 0);
    EXPECT_EQ(s.Receive(64), Bytes(block.begin(), block.end()));
}

// The folder is removed after the open, so storing fails. The logger sends no acknowledgement, and
// LastError names the image path.
TEST(SimulatedLogger, AConfigurationItCannotStoreIsNotAcknowledged) {
    TempDir dir;
    const auto folder = dir / "gone";
    std::filesystem::create_directory(folder);
    const auto image = folder / "logger.img";
    ASSERT_EQ(WriteLoggerImage(image, SampleBlock(5), PatternData(10)), "");
    const ConfigBytes block = SampleBlock(0);

    Session s(image);
    std::filesystem::remove_all(folder);
    s.Send({0x01, 0x40, 0x00});
    s.Send(Bytes(block.begin(), block.end()));
    EXPECT_EQ(s.Receive(1), Bytes{});
    EXPECT_NE(s.usb.LastError().find(image.string()), std::string::npos);
}

TEST(SimulatedLogger, RefusesImagesOfImpossibleSizes) {
    TempDir dir;
    const auto image = dir / "logger.img";
    // Sizes 0 and 63 are below one 64-byte block and 64 + 65536 is one byte above the largest
    // accepted image. Each is refused, and the handle is reset from 7 to kNoHandle.
    for (std::size_t size : {0, 63, 64 + 65536}) {
        WriteAll(image, std::string(size, '\0'));
        SimulatedLogger usb(image);
        UsbHandle h = 7;
        EXPECT_EQ(usb.Open(0, &h), kUsbDeviceNotFound) << size;
        EXPECT_EQ(h, kNoHandle);
        EXPECT_NE(usb.LastError().find(image.string()), std::string::npos);
    }
    SimulatedLogger missing(dir / "none.img");
    UsbHandle h = kNoHandle;
    EXPECT_NE(missing.Open(0, &h), kUsbSuccess);
    EXPECT_EQ(missing.LastError(), "Образ логгера не открывается: " + (dir / "none.img").string() +
                                       " (файл или папка не найдены).");

    // 64 + 65535 bytes, the largest size that opens.
    WriteAll(image, std::string(64 + 65535, '\0'));
    SimulatedLogger full(image);
    EXPECT_EQ(full.Open(0, &h), kUsbSuccess);
    EXPECT_TRUE(full.LastError().empty());
    full.Close(h);
}

// Each malformed or unknown message, including a two-byte 01 40, is accepted as a write but draws
// no answer.
TEST(SimulatedLogger, IgnoresMessagesItDoesNotKnow) {
    TempDir dir;
    const auto image = dir / "logger.img";
    ASSERT_EQ(WriteLoggerImage(image, SampleBlock(5), PatternData(10)), "");
    Session s(image);
    for (const Bytes& message : std::vector<Bytes>{{0x02, 0x00, 0x00},
                                                   {0x00, 0x10, 0x00},
                                                   {0x00, 0x10, 0x01, 0x00},
                                                   {0x00, 0x10, 0x40},
                                                   {0x00, 0x00, 0x00},
                                                   {0x00, 0x00, 0x41},
                                                   {0x01, 0x40}}) {
        EXPECT_EQ(s.Send(message), kUsbSuccess);
        EXPECT_EQ(s.Receive(3), Bytes{});
    }
    // A payload without its request stores nothing.
    const ConfigBytes block = SampleBlock(0);
    // A block sent without the 01 40 00 request is not stored: the image stays at 74 bytes, the
    // 64-byte block plus 10 data bytes.
    s.Send(Bytes(block.begin(), block.end()));
    EXPECT_EQ(s.Receive(1), Bytes{});
    EXPECT_EQ(ReadAll(image).size(), 74U);
}

// Only one handle may be open. A second open is kUsbBusy and leaves kNoHandle, and index 1 finds
// no device. A wrong handle, or one already closed, is kUsbInvalidHandle for reads, writes and a
// second close.
TEST(SimulatedLogger, OneOpenHandleAtATime) {
    TempDir dir;
    const auto image = dir / "logger.img";
    ASSERT_EQ(WriteLoggerImage(image, SampleBlock(5), PatternData(10)), "");
    SimulatedLogger usb(image);
    UsbHandle first = kNoHandle;
    UsbHandle second = kNoHandle;
    ASSERT_EQ(usb.Open(0, &first), kUsbSuccess);
    EXPECT_EQ(usb.Open(0, &second), kUsbBusy);
    EXPECT_EQ(second, kNoHandle);
    EXPECT_EQ(usb.Open(1, &second), kUsbDeviceNotFound);
    std::uint8_t b = 0;
    std::uint32_t n = 0;
    EXPECT_EQ(usb.Read(first + 1, &b, 1, &n, nullptr), kUsbInvalidHandle);
    EXPECT_EQ(usb.Close(first), kUsbSuccess);
    EXPECT_EQ(usb.Close(first), kUsbInvalidHandle);
    EXPECT_EQ(usb.Write(first, &b, 1, &n, nullptr), kUsbInvalidHandle);
    EXPECT_FALSE(usb.IsOpen());
}

// A non-empty path gives a SimulatedLogger for that path, and an empty path gives LibusbLibrary.
// When TERMIX_SIMULATED_LOGGER is set it supplies the path. The variable is removed before the
// assertions, so a failure does not leave it set for later tests.
TEST(UsbLibraryFactory, PicksTheSimulatedLoggerWhenAskedElseLibusb) {
    ::unsetenv("TERMIX_SIMULATED_LOGGER");
    auto given = MakeUsbLibrary("/tmp/a.img");
    ASSERT_NE(dynamic_cast<SimulatedLogger*>(given.get()), nullptr);
    EXPECT_EQ(dynamic_cast<SimulatedLogger*>(given.get())->ImagePath(), "/tmp/a.img");

    EXPECT_NE(dynamic_cast<LibusbLibrary*>(MakeUsbLibrary("").get()), nullptr);

    ::setenv("TERMIX_SIMULATED_LOGGER", "/tmp/b.img", 1);
    auto fromEnv = MakeUsbLibrary("");
    ::unsetenv("TERMIX_SIMULATED_LOGGER");
    ASSERT_NE(dynamic_cast<SimulatedLogger*>(fromEnv.get()), nullptr);
    EXPECT_EQ(dynamic_cast<SimulatedLogger*>(fromEnv.get())->ImagePath(), "/tmp/b.img");
}

TEST(LibusbLibrary, ReadsTheUsbIdAndNamesTheRuleWhenAccessIsDenied) {
    EXPECT_EQ(ParseUsbId("10c4:ea61"), (UsbId{0x10C4, 0xEA61}));
    EXPECT_EQ(ParseUsbId("ABCD:0001"), (UsbId{0xABCD, 0x0001}));
    // Exactly four hex digits on each side of a colon, in either case; wrong lengths, other
    // separators and non-hex digits give nullopt.
    for (const char* bad : {"", "10c4", "10c4:ea6", "10c4:ea611", "10c4-ea61", "g0c4:ea61", ":"}) {
        EXPECT_EQ(ParseUsbId(bad), std::nullopt) << bad;
    }
    // Even with a default-constructed id, the text names 10c4:ea61, the rules file and the doctor
    // command.
    const std::string text = UsbPermissionText(UsbId{}, "/dev/bus/usb/001/002");
    EXPECT_NE(text.find("70-termix-logger.rules"), std::string::npos);
    EXPECT_NE(text.find("10c4:ea61"), std::string::npos);
    EXPECT_NE(text.find("termix-cli doctor"), std::string::npos);

    // A bad id is not silently replaced by the default.
    ::setenv("TERMIX_USB_ID", "nonsense", 1);
    // The variable is removed right after construction and Open still fails naming it, so
    // LibusbLibrary reads TERMIX_USB_ID when it is built.
    LibusbLibrary usb;
    ::unsetenv("TERMIX_USB_ID");
    UsbHandle h = kNoHandle;
    EXPECT_NE(usb.Open(0, &h), kUsbSuccess);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_NE(usb.LastError().find("TERMIX_USB_ID"), std::string::npos);
}

} // namespace
