// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartLayout.h"

// On a scaled display (150 %, 200 %) a window of w x h device-independent pixels has about
// ratio times as many device pixels each way. The chart is laid out and drawn on the device
// pixels; positions the window system gives in device-independent pixels are mapped onto them.

// Device pixels of a length: rounded, as the window system sizes a window's buffer.
int DevicePixels(int length, double ratio);

// The device pixel that holds a position given in device-independent pixels: the one whose
// left (top) edge is at or before it, never the nearest one.
PixelPoint DevicePixelAt(double x, double y, double ratio);

// The window's device pixel on which a widget whose corner is `offset` device-independent
// pixels into the window shows its own first device pixel: offset x ratio, an exact half
// rounded up, as the window's buffer places it.
int ViewOrigin(int offset, double ratio);

// The view's own device pixel under a position given in its window's device-independent
// pixels, the view's corner being `viewOffset` into the window.
PixelPoint ViewPixelAt(double windowX, double windowY, PixelPoint viewOffset, double ratio);
