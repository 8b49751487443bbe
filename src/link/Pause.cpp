// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Pause.h"

#include <chrono>
#include <thread>

void SleepingPause::Sleep(int ms) {
    // Zero or negative pauses return at once, so a zero time-out turns the pause off.
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}
