// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/LibusbLibrary.h"

#include <filesystem>
#include <string>
#include <vector>

// A device on the bus as the system shows it, found without opening it.
struct FoundUsbDevice {
    unsigned bus = 0;
    unsigned address = 0;
    std::string node;      // /dev/bus/usb/BBB/DDD
    std::string sysfsName; // "1-1.4": the folder in /sys/bus/usb/devices
};

struct UsbDeviceList {
    std::vector<FoundUsbDevice> devices; // in the order Open's device index counts them
    std::string error;                   // libusb could not list the bus
};

// The attached devices with the id. Nothing is opened and nothing is sent.
UsbDeviceList FindUsbDevices(const UsbId& id);

// The kernel driver bound to interface 0 of the device, as sysfs names it ("cp210x"; "usbfs"
// when a program has claimed it); empty when none is.
std::string Interface0Driver(const std::filesystem::path& sysfsUsbDevices,
                             const std::string& sysfsName);
