// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/SetupTables.h"

std::uint32_t PeriodTable(int index) {
    // The 10 s fallback matches list item 2, which is also the default sampleRate.
    if (index < 0 || index >= static_cast<int>(kPeriodChoices.size())) {
        return 10;
    }
    return kPeriodChoices[static_cast<std::size_t>(index)].periodSec;
}

std::uint32_t PointsTable(int index) {
    if (index < 0 || index >= static_cast<int>(kPointChoices.size())) {
        // The fallback of 50 equals list item 0.
        return 50;
    }
    return kPointChoices[static_cast<std::size_t>(index)];
}

int PeriodIndex(std::uint32_t periodSec) {
    // A linear search returns the first match; a value the list does not offer, such as 15 s,
    // gives -1.
    for (std::size_t i = 0; i < kPeriodChoices.size(); ++i) {
        if (kPeriodChoices[i].periodSec == periodSec) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int PointsIndex(std::uint32_t samplePoints) {
    for (std::size_t i = 0; i < kPointChoices.size(); ++i) {
        if (kPointChoices[i] == samplePoints) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
