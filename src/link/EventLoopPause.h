// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/Pause.h"

// The pause before each page of a data read, spent in a local Qt event loop that leaves user
// input alone: the windows keep painting and answering the desktop, and clicks and keys wait
// until the read is over.
class EventLoopPause final : public Pause {
public:
    void Sleep(int ms) override;
};
