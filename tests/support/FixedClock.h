// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CivilTime.h"

// A clock that stands still where the test puts it.
class FixedClock final : public Clock {
public:
    explicit FixedClock(CivilDateTime t = {2014, 12, 9, 20, 15, 3}) : now(t) {}
    CivilDateTime Now() const override { return now; }

    CivilDateTime now;
};
