// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/UsbLibrary.h"

#include <memory>
#include <string>

// The USB library the program talks to: the simulated logger on the given image when a path
// is given, else on the image named by TERMIX_SIMULATED_LOGGER when that is set, else libusb.
// TERMIX_USB_TRACE=FILE traces its transfers into FILE.
std::unique_ptr<UsbLibrary> MakeUsbLibrary(const std::string& simulatedImagePath);
