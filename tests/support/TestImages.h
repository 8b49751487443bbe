// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recording/LoggerConfig.h"
#include "support/ConfigBuilder.h"

#include <cstdint>
#include <vector>

// Recorded bytes that differ from page to page and block to block, so a page read into the
// wrong place shows.
inline std::vector<std::uint8_t> PatternData(std::size_t n) {
    std::vector<std::uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 6) * 13 + (i >> 12) * 29 + 1);
    }
    return data;
}

// A block as a logger sends it ahead of its data.
inline ConfigBytes SampleBlock(std::uint32_t recordedCount) {
    return EncodeConfig(ConfigBuilder()
                            .Points(32000)
                            .Count(recordedCount)
                            .Period(60)
                            .Stamp({2024, 3, 1, 12, 0, 0})
                            .Alarms(2, 8)
                            .Led(MakeLedConfig(60, 2, true))
                            .Name("Камера 1")
                            .StartMode(2)
                            .Humidity(35, 75)
                            .Delay(45));
}
