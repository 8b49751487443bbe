// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/DevicePixels.h"

#include <cmath>

int DevicePixels(int length, double ratio) {
    return static_cast<int>(std::lround(length * ratio));
}

namespace {

// The window system hands over a device pixel k as k / ratio, computed as k * (1 / ratio): at
// 1.5 or 1.75 that can land a hair below k / ratio, and flooring it alone would give k - 1.
// Nothing finer than a thousandth of a pixel is a real position.
constexpr double kPositionSlack = 1e-3;

int DevicePixelOf(double position, double ratio) {
    return static_cast<int>(std::floor(position * ratio + kPositionSlack));
}

} // namespace

PixelPoint DevicePixelAt(double x, double y, double ratio) {
    return {DevicePixelOf(x, ratio), DevicePixelOf(y, ratio)};
}

int ViewOrigin(int offset, double ratio) {
    return static_cast<int>(std::floor(offset * ratio + 0.5));
}

PixelPoint ViewPixelAt(double windowX, double windowY, PixelPoint viewOffset, double ratio) {
    const PixelPoint inWindow = DevicePixelAt(windowX, windowY, ratio);
    return {inWindow.x - ViewOrigin(viewOffset.x, ratio),
            inWindow.y - ViewOrigin(viewOffset.y, ratio)};
}
