// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/DevicePixels.h"

#include <cmath>

int DevicePixels(int length, double ratio) {
    return static_cast<int>(std::lround(length * ratio));
}

PixelPoint DevicePixelAt(double x, double y, double ratio) {
    return {static_cast<int>(std::floor(x * ratio)), static_cast<int>(std::floor(y * ratio))};
}
