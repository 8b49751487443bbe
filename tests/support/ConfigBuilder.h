// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recording/LoggerConfig.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

// A configuration block for a test: a fresh block with only what the test names set.
class ConfigBuilder {
public:
    // Each setter writes only its own fields and returns the builder, so calls chain in any order;
    // a field set twice keeps the last value, and a field no call names keeps what LoggerConfig's
    // own initialisation gives it.
    ConfigBuilder& Count(std::uint32_t recordedCount) {
        m_config.recordedCount = recordedCount;
        return *this;
    }
    ConfigBuilder& Points(std::uint32_t samplePoints) {
        m_config.samplePoints = samplePoints;
        return *this;
    }
    ConfigBuilder& Period(std::uint32_t seconds) {
        m_config.periodSec = seconds;
        return *this;
    }
    // The stamp goes through SetClockStamp rather than a single field, so the block holds it in
    // whatever form that function writes.
    ConfigBuilder& Stamp(const CivilDateTime& t) {
        SetClockStamp(m_config, t);
        return *this;
    }
    ConfigBuilder& Delay(std::uint32_t seconds) {
        m_config.startDelaySec = seconds;
        return *this;
    }
    ConfigBuilder& Alarms(float low, float high) {
        m_config.tempLowAlarm = low;
        m_config.tempHighAlarm = high;
        return *this;
    }
    ConfigBuilder& Humidity(float low, float high) {
        m_config.rhLowAlarm = low;
        m_config.rhHighAlarm = high;
        return *this;
    }
    ConfigBuilder& Unit(std::uint8_t tempUnit) {
        m_config.tempUnit = tempUnit;
        return *this;
    }
    ConfigBuilder& Led(std::uint8_t ledConfig) {
        m_config.ledConfig = ledConfig;
        return *this;
    }
    ConfigBuilder& StartMode(std::uint8_t mode) {
        m_config.startMode = mode;
        return *this;
    }
    ConfigBuilder& Name(const std::string& utf8) {
        // A name SetLoggerName rejects becomes a non-fatal test failure that shows the text, and
        // building goes on with whatever that call left in the block.
        EXPECT_TRUE(SetLoggerName(m_config, utf8)) << utf8;
        return *this;
    }

    LoggerConfig Build() const { return m_config; }
    // Lets a builder stand where a LoggerConfig is expected, as SampleBlock hands one to
    // EncodeConfig; like Build it returns a copy, so the builder can go on being used.
    operator LoggerConfig() const { return m_config; } // NOLINT: reads as the block it builds

private:
    LoggerConfig m_config;
};
