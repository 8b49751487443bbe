// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/LoggerConfig.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Little-endian: 0x12345678 at offset 0 is stored as 78 56 34 12.
void Put32(ConfigBytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// The float's bits are stored as they are, so any value, NaN included, decodes to the same bits.
void PutFloat(ConfigBytes& b, std::size_t at, float v) {
    Put32(b, at, std::bit_cast<std::uint32_t>(v));
}

std::uint32_t Get32(std::span<const std::uint8_t, kConfigSize> b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    }
    return v;
}

float GetFloat(std::span<const std::uint8_t, kConfigSize> b, std::size_t at) {
    return std::bit_cast<float>(Get32(b, at));
}

} // namespace

// Fields sit at fixed offsets, with integers and floats little-endian. b{} starts zeroed, so bytes
// not written stay 0.
ConfigBytes EncodeConfig(const LoggerConfig& c) {
    ConfigBytes b{};
    Put32(b, 0, c.headMark);
    Put32(b, 4, c.samplePoints);
    Put32(b, 8, c.recordedCount);
    Put32(b, 12, c.periodSec);
    Put32(b, 16, c.year);
    PutFloat(b, 20, c.tempLowAlarm);
    PutFloat(b, 24, c.tempHighAlarm);
    b[28] = c.month;
    b[29] = c.day;
    b[30] = c.hour;
    b[31] = c.minute;
    b[32] = c.second;
    b[33] = c.tempUnit;
    b[34] = c.ledConfig;
    // The name takes bytes 35–50, just before startMode at 51.
    std::copy(c.loggerName.begin(), c.loggerName.end(), b.begin() + 35);
    b[51] = c.startMode;
    PutFloat(b, 52, c.rhLowAlarm);
    PutFloat(b, 56, c.rhHighAlarm);
    Put32(b, 60, c.startDelaySec);
    return b;
}

// This is the exact inverse of EncodeConfig, offset for offset, so an encode-decode round trip
// keeps every field bit for bit.
LoggerConfig DecodeConfig(std::span<const std::uint8_t, kConfigSize> b) {
    LoggerConfig c;
    c.headMark = Get32(b, 0);
    c.samplePoints = Get32(b, 4);
    c.recordedCount = Get32(b, 8);
    c.periodSec = Get32(b, 12);
    c.year = Get32(b, 16);
    c.tempLowAlarm = GetFloat(b, 20);
    c.tempHighAlarm = GetFloat(b, 24);
    c.month = b[28];
    c.day = b[29];
    c.hour = b[30];
    c.minute = b[31];
    c.second = b[32];
    c.tempUnit = b[33];
    c.ledConfig = b[34];
    std::copy(b.begin() + 35, b.begin() + 51, c.loggerName.begin());
    c.startMode = b[51];
    c.rhLowAlarm = GetFloat(b, 52);
    c.rhHighAlarm = GetFloat(b, 56);
    c.startDelaySec = Get32(b, 60);
    return c;
}

std::uint8_t MakeLedConfig(std::uint32_t periodSec, int flashCycle, bool ledOn) {
    static constexpr std::uint8_t kCycleBits[3] = {0x0A, 0x14, 0x1E};
    // An out-of-range flashCycle is clamped to 0–2 before the table lookup.
    const std::uint8_t cycle = kCycleBits[std::clamp(flashCycle, 0, 2)];
    // Periods 2 and 5 have classes of their own. Any other period is class 2, or class 3 when it
    // is not 10 and the cycle is the last table entry.
    std::uint8_t periodClass = 2;
    if (periodSec == 2) {
        periodClass = 0;
    } else if (periodSec == 5) {
        periodClass = 1;
    } else if (periodSec != 10 && cycle == 0x1E) {
        periodClass = 3;
    }
    const auto value = static_cast<std::uint8_t>((periodClass << 5) | cycle);
    // Bit 7 holds ledOn. Period 5, flashCycle 1, on gives (1 << 5) | 0x14 | 0x80 = 0xB4; period
    // 60, flashCycle 2, off gives 0x60 | 0x1E = 0x7E.
    return ledOn ? static_cast<std::uint8_t>(value | 0x80) : value;
}

bool IsFahrenheit(const LoggerConfig& config) {
    // Any nonzero unit byte means Fahrenheit.
    return config.tempUnit != 0;
}

std::int16_t ToFahrenheitTenths(std::int16_t celsiusTenths) {
    // Tenths go in and out: 250 (25.0 °C) gives 770 (77.0 °F). Truncation goes toward zero, so
    // -205 gives -49.
    double v = celsiusTenths;
    v = v * 0.1;
    v = v * 1.8;
    v = v + 32.0;
    v = v * 10.0;
    // Below -1838.2 °C or above 1802.6 °C the result leaves the 16-bit range; such a reading
    // (a sensor fault mark, say) stays at the nearest end instead of wrapping to a plausible
    // temperature of the other sign.
    v = std::clamp(std::trunc(v), -32768.0, 32767.0);
    return static_cast<std::int16_t>(v);
}

CivilDateTime ClockStamp(const LoggerConfig& c) {
    return {static_cast<int>(c.year), c.month, c.day, c.hour, c.minute, c.second};
}

// Each field is cast without a range check, so out-of-range values wrap.
void SetClockStamp(LoggerConfig& c, const CivilDateTime& t) {
    c.year = static_cast<std::uint32_t>(t.year);
    c.month = static_cast<std::uint8_t>(t.month);
    c.day = static_cast<std::uint8_t>(t.day);
    c.hour = static_cast<std::uint8_t>(t.hour);
    c.minute = static_cast<std::uint8_t>(t.minute);
    c.second = static_cast<std::uint8_t>(t.second);
}

std::optional<CivilDateTime> RecordingStart(const LoggerConfig& c) {
    const CivilDateTime stamp = ClockStamp(c);
    // A year past 9999 or an impossible date gives no start. Otherwise the delay is added:
    // 10:00:00 with startDelaySec 90 gives 10:01:30.
    if (c.year > 9999 || !IsValid(stamp)) {
        return std::nullopt;
    }
    return AddSeconds(stamp, c.startDelaySec);
}

std::string LoggerName(const LoggerConfig& c) {
    // Stops at the first zero byte; a name using all 16 bytes without one is taken whole.
    const auto end = std::find(c.loggerName.begin(), c.loggerName.end(), std::uint8_t{0});
    return cp1251::ToUtf8(std::string(c.loggerName.begin(), end));
}

bool SetLoggerName(LoggerConfig& c, const std::string& utf8) {
    const auto bytes = cp1251::FromUtf8(utf8);
    // At most 15 bytes leaves at least one zero after the name. An inner zero is refused, since
    // reading would cut the name there.
    if (!bytes || bytes->size() > 15 || bytes->find('\0') != std::string::npos) {
        return false;
    }
    // Clearing first removes the tail of a longer earlier name.
    c.loggerName.fill(0);
    std::memcpy(c.loggerName.data(), bytes->data(), bytes->size());
    return true;
}

// Sample 1 falls on the stamp itself and sample n at the stamp plus (n − 1) periods. With period
// 60, sample 3 gives stamp + 120 s, and sample 0 gives one period before the stamp.
CivilDateTime SampleTime(const LoggerConfig& config, int sampleNumber) {
    constexpr CivilDateTime kInvalid{-1, -1, -1, -1, -1, -1};
    const CivilDateTime stamp = ClockStamp(config);
    if (config.year > 9999 || !IsValid(stamp)) {
        return kInvalid;
    }
    const std::int64_t offset =
        (static_cast<std::int64_t>(sampleNumber) - 1) * static_cast<std::int64_t>(config.periodSec);
    // Ten thousand years, in round figures: anything further is off the calendar anyway and
    // would take the date arithmetic out of its range.
    constexpr std::int64_t kLimit = 10000LL * 366 * 86400;
    // kLimit = 10000 × 366 × 86400 = 316,224,000,000 s. An offset beyond it in either direction
    // gives all -1 fields.
    if (offset > kLimit || offset < -kLimit) {
        return kInvalid;
    }
    const CivilDateTime t = AddSeconds(stamp, offset);
    // The sum can still leave years 0–9999, which is invalid as well.
    if (t.year < 0 || t.year > 9999) {
        return kInvalid;
    }
    return t;
}
