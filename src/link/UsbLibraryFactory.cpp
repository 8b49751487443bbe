// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/UsbLibraryFactory.h"

#include "link/LibusbLibrary.h"
#include "link/SimulatedLogger.h"
#include "link/UsbTrace.h"

#include <cstdlib>

namespace {

// Each simulated logger gets the trace from UsbTrace::FromEnvironment, which is one shared
// instance per process, or null when tracing is off.
std::unique_ptr<UsbLibrary> Simulated(const std::string& image) {
    auto logger = std::make_unique<SimulatedLogger>(image);
    logger->SetTrace(UsbTrace::FromEnvironment());
    return logger;
}

} // namespace

// The argument wins over the environment, and an empty TERMIX_SIMULATED_LOGGER counts as unset;
// only when neither names an image is the real libusb library made.
std::unique_ptr<UsbLibrary> MakeUsbLibrary(const std::string& simulatedImagePath) {
    if (!simulatedImagePath.empty()) {
        return Simulated(simulatedImagePath);
    }
    if (const char* env = std::getenv("TERMIX_SIMULATED_LOGGER"); env != nullptr && *env != '\0') {
        return Simulated(env);
    }
    auto libusb = std::make_unique<LibusbLibrary>();
    libusb->SetTrace(UsbTrace::FromEnvironment());
    return libusb;
}
