// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/UsbDeviceProbe.h"

#include <cstdio>
#include <libusb.h>
#include <system_error>

// Each call opens and exits its own libusb context. If listing fails, n is negative, the loop does
// not run, and the context is still released. Devices whose descriptor cannot be read are skipped.
// For example, bus 1 and address 5 give /dev/bus/usb/001/005.
UsbDeviceList FindUsbDevices(const UsbId& id) {
    UsbDeviceList result;
    libusb_context* context = nullptr;
    if (const int rc = libusb_init(&context); rc != LIBUSB_SUCCESS) {
        result.error = std::string("libusb не запускается: ") + libusb_strerror(rc);
        return result;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    if (n < 0) {
        result.error = std::string("не удалось получить список устройств USB: ") +
                       libusb_strerror(static_cast<int>(n));
    }
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS ||
            desc.idVendor != id.vendor || desc.idProduct != id.product) {
            continue;
        }
        FoundUsbDevice device;
        device.bus = libusb_get_bus_number(list[i]);
        device.address = libusb_get_device_address(list[i]);
        char node[64];
        std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", device.bus, device.address);
        device.node = node;
        std::uint8_t ports[8];
        // Up to eight port levels are read. Bus 1 with ports 1 and 4 gives "1-1.4". With no port
        // numbers the name stays empty, and Interface0Driver then returns nothing.
        const int depth = libusb_get_port_numbers(list[i], ports, sizeof ports);
        if (depth > 0) {
            device.sysfsName = std::to_string(device.bus) + '-';
            for (int p = 0; p < depth; ++p) {
                device.sysfsName += (p > 0 ? "." : "") + std::to_string(ports[p]);
            }
        }
        result.devices.push_back(std::move(device));
    }
    if (list != nullptr) {
        libusb_free_device_list(list, 1);
    }
    libusb_exit(context);
    return result;
}

// A folder matches only as prefix, then one dot, then the final "0". For "1-1.4", the folder
// "1-1.4:1.0" matches. An unreadable folder yields no entries and an empty result.
std::string Interface0Driver(const std::filesystem::path& sysfsUsbDevices,
                             const std::string& sysfsName) {
    if (sysfsName.empty()) {
        return {};
    }
    // The interface's folder is "<device>:<configuration>.<interface>".
    const std::string prefix = sysfsName + ':';
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysfsUsbDevices, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".0") ||
            name.find('.', prefix.size()) != name.size() - 2) {
            continue;
        }
        const auto driver = std::filesystem::read_symlink(entry.path() / "driver", ec);
        if (!ec) {
            return driver.filename().string();
        }
        // Cleared so that a missing driver link does not end the loop early or carry over to the
        // next entry.
        ec.clear();
    }
    return {};
}
