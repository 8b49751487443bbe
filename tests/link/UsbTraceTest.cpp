#include "link/UsbTrace.h"

#include "link/SimulatedLogger.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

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
    static const std::regex stamp(R"(^t=\d+\.\d{6} )");
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    return std::regex_replace(line, stamp, "");
}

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

} // namespace
