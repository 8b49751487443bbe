// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliCommands.h"
#include "link/Pause.h"
#include "link/SimulatedLogger.h"
#include "platform/CivilTime.h"
#include "recording/LoggerConfig.h"
#include "support/ConfigBuilder.h"
#include "support/FixedClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// A Pause whose Sleep returns at once, so code that waits between attempts runs through without
// delay in tests.
class NoPause final : public Pause {
public:
    void Sleep(int /*ms*/) override {}
};

// Each sample becomes two bytes, low byte first; the cast through uint16 keeps the
// two's-complement bits, so -2 becomes 0xFFFE and gives the bytes FE FF.
inline std::vector<std::uint8_t> SampleBytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (const auto s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

inline std::vector<unsigned char> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Joins the parts in the order given; an empty part adds nothing.
inline std::vector<unsigned char> Concat(std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// The encoded config block as a plain byte vector, so Concat can put it together with other bytes.
inline std::vector<unsigned char> BlockBytes(const LoggerConfig& c) {
    const ConfigBytes b = EncodeConfig(c);
    return {b.begin(), b.end()};
}

inline std::string FileText(const std::filesystem::path& p) {
    const auto bytes = ReadAll(p);
    return {bytes.begin(), bytes.end()};
}

// Streams that a command writes to, as one fixture member.
struct CapturedStreams {
    std::ostringstream out;
    std::ostringstream err;
};

// termix-cli as a whole on files in a private folder, with no logger attached.
class CliFileCommandTest : public ::testing::Test {
protected:
    // The clock stands still at the given time, 2020-02-01 12:00:00 unless a test asks for
    // another, so anything dated by the command comes out the same on every run.
    explicit CliFileCommandTest(CivilDateTime now = {2020, 2, 1, 12, 0, 0}) : m_clock(now) {}

    // Both streams are emptied first, so after a call they hold only that call's output. The
    // environment gets no logger (nullptr), the fixed clock, the pause that never waits and a
    // config path inside the private folder. The language is read through the lambda when the
    // command asks for it, so a test may change m_language between calls.
    int Run(const std::vector<std::string>& args) {
        m_out.str("");
        m_err.str("");
        CliEnvironment env{
            {m_out, m_err, false},        nullptr, m_clock, m_pause, m_dir / "loggerconfig.ini",
            [this] { return m_language; }};
        return RunCli(args, env);
    }

    // The full path of a file in the private folder, for passing as a command argument.
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    TempDir m_dir;
    FixedClock m_clock;
    NoPause m_pause;
    std::ostringstream m_out;
    std::ostringstream m_err;
    int m_language = 1049; // the system's language, as the command sees it
};
