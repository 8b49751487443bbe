// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FrameGeometry.h"

// Integer division rounds down: a 1920×1080 screen gives a 1152×648 window at (384, 216).
FrameRect StartFrameRect(int screenWidth, int screenHeight) {
    FrameRect r;
    r.width = 3 * screenWidth / 5;
    r.height = 3 * screenHeight / 5;
    r.left = (screenWidth - r.width) / 2;
    r.top = (screenHeight - r.height) / 2;
    return r;
}
