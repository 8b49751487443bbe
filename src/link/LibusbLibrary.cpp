// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LibusbLibrary.h"

#include "link/UsbTrace.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <libusb.h>
#include <limits>

namespace {

// The one interface that OpenDevice claims and Release gives back; the bulk endpoints are also
// looked up in this interface's first alternate setting.
constexpr int kInterface = 0;

// Accepts exactly four hex digits in either case, so "10c4" gives 0x10C4, while "10c" or "10c4x"
// gives nothing; four digits cannot overflow 16 bits.
std::optional<std::uint16_t> ParseHex16(std::string_view s) {
    if (s.size() != 4) {
        return std::nullopt;
    }
    std::uint16_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}

// Lower-case, zero-filled and in the same form that ParseUsbId reads, so vendor 0x10C4 and product
// 0xEA61 give "10c4:ea61".
std::string IdText(const UsbId& id) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
    return text;
}

// libusb takes a timeout of 0 as no limit, so kUsbNoTimeout maps to 0 and a request of 0 ms also
// waits without limit.
unsigned LibusbTimeout(std::uint32_t ms) {
    return ms == kUsbNoTimeout ? 0U : ms;
}

// What libusb_bulk_transfer returns for a finished transfer of this status.
int TransferError(int status) {
    // A cancelled transfer becomes LIBUSB_ERROR_INTERRUPTED, and any status not listed becomes
    // LIBUSB_ERROR_IO; Transfer reports both as a read or write error.
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return LIBUSB_SUCCESS;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL:
        return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return LIBUSB_ERROR_NO_DEVICE;
    case LIBUSB_TRANSFER_OVERFLOW:
        return LIBUSB_ERROR_OVERFLOW;
    case LIBUSB_TRANSFER_CANCELLED:
        return LIBUSB_ERROR_INTERRUPTED;
    default:
        return LIBUSB_ERROR_IO;
    }
}

// libusb calls this while BulkTransfer handles events; it sets the local completed flag that both
// the loop and libusb_handle_events_completed watch.
void LIBUSB_CALL MarkCompleted(libusb_transfer* transfer) {
    *static_cast<int*>(transfer->user_data) = 1;
}

} // namespace

// Splits at the first colon, so "10c4:ea61" gives {0x10C4, 0xEA61}, while "10c4:ea61:1" fails
// because its second half is six characters long.
std::optional<UsbId> ParseUsbId(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto vendor = ParseHex16(text.substr(0, colon));
    const auto product = ParseHex16(text.substr(colon + 1));
    if (!vendor || !product) {
        return std::nullopt;
    }
    return UsbId{*vendor, *product};
}

// Used when libusb denies access, whether while opening the device or while claiming its
// interface; both paths then return kUsbAccessDenied.
std::string UsbPermissionText(const UsbId& id, const std::string& deviceNode) {
    return "Логгер подключен (USB " + IdText(id) + ", " + deviceNode +
           "), но нет прав на доступ к нему.\n"
           "Нужно правило udev 70-termix-logger.rules (его ставит пакет termix).\n"
           "Что мешает и как это исправить, скажет команда:\n"
           "termix-cli doctor";
}

// Delegating first runs libusb_init with a zero id. A non-empty TERMIX_USB_ID then replaces the
// id, and a value that does not parse leaves m_setupError set, so every Open fails.
LibusbLibrary::LibusbLibrary() : LibusbLibrary(UsbId{}) {
    if (const char* env = std::getenv("TERMIX_USB_ID"); env != nullptr && *env != '\0') {
        if (const auto id = ParseUsbId(env)) {
            m_id = *id;
        } else {
            m_setupError = std::string("Неверное значение TERMIX_USB_ID: \"") + env +
                           "\" (нужно vvvv:pppp, например 10c4:ea61).";
        }
    }
}

// When init fails, the null context and the error text both make Open refuse before it touches
// libusb.
LibusbLibrary::LibusbLibrary(const UsbId& id) : m_id(id) {
    const int rc = libusb_init(&m_context);
    if (rc != LIBUSB_SUCCESS) {
        m_context = nullptr;
        m_setupError = std::string("Не удалось запустить libusb: ") + libusb_strerror(rc);
    }
}

// Devices still open are released and closed before libusb_exit, because their handles belong to
// the context.
LibusbLibrary::~LibusbLibrary() {
    for (auto& [handle, device] : m_devices) {
        Release(device);
    }
    m_devices.clear();
    if (m_context != nullptr) {
        libusb_exit(m_context);
    }
}

// Only closes the handle; the caller removes the map entry, as Close does by erasing it and the
// destructor by clearing the map.
void LibusbLibrary::Release(Device& device) {
    libusb_release_interface(device.handle, kInterface);
    libusb_close(device.handle);
    device.handle = nullptr;
}

// index counts only devices with the chosen vendor and product, in list order, so index 1 opens
// the second match. m_lastError starts as the setup error so that a refusal carries its reason.
int LibusbLibrary::Open(std::uint32_t index, UsbHandle* handle) {
    *handle = kNoHandle;
    m_lastError = m_setupError;
    if (m_context == nullptr || !m_setupError.empty()) {
        return kUsbDeviceNotFound;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(m_context, &list);
    if (n < 0) {
        m_lastError = std::string("Не удалось получить список устройств USB: ") +
                      libusb_strerror(static_cast<int>(n));
        return kUsbDeviceNotFound;
    }
    // Stays kUsbDeviceNotFound when fewer than index + 1 devices match.
    int status = kUsbDeviceNotFound;
    std::uint32_t seen = 0;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS ||
            desc.idVendor != m_id.vendor || desc.idProduct != m_id.product) {
            continue;
        }
        // The post-increment leaves seen at index + 1 once the device is found, so the trace below
        // runs only when nothing was found; OpenFound traces the other case itself.
        if (seen++ == index) {
            status = OpenFound(list[i], handle);
            break;
        }
    }
    libusb_free_device_list(list, 1);
    if (m_trace && seen <= index) {
        m_trace->Open(IdText(m_id) + " #" + std::to_string(index), status, "");
    }
    return status;
}

// The node is built from the bus number and address, so bus 1 address 5 gives
// "/dev/bus/usb/001/005". It names the device in messages and in the trace, together with libusb's
// error name when there is one.
int LibusbLibrary::OpenFound(void* found, UsbHandle* handle) {
    auto* dev = static_cast<libusb_device*>(found);
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u",
                  static_cast<unsigned>(libusb_get_bus_number(dev)),
                  static_cast<unsigned>(libusb_get_device_address(dev)));
    int libusbError = LIBUSB_SUCCESS;
    const int status = OpenDevice(found, node, handle, &libusbError);
    if (m_trace) {
        m_trace->Open(node, status,
                      libusbError != LIBUSB_SUCCESS ? libusb_error_name(libusbError) : "");
    }
    return status;
}

// libusbError receives the last libusb code, from libusb_open or from the claim, for the trace.
int LibusbLibrary::OpenDevice(void* found, const std::string& node, UsbHandle* handle,
                              int* libusbError) {
    auto* dev = static_cast<libusb_device*>(found);
    Device device;
    device.node = node;
    int rc = libusb_open(dev, &device.handle);
    *libusbError = rc;
    if (rc == LIBUSB_ERROR_ACCESS) {
        m_lastError = UsbPermissionText(m_id, node);
        return kUsbAccessDenied;
    }
    if (rc != LIBUSB_SUCCESS) {
        m_lastError =
            std::string("Не удалось открыть логгер (") + node + "): " + libusb_strerror(rc);
        return kUsbDeviceNotFound;
    }

    // Falls back to configuration 0 when the active descriptor cannot be read; with neither, no
    // endpoints are found and the device is refused below.
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(dev, &config) != LIBUSB_SUCCESS) {
        config = nullptr;
        if (libusb_get_config_descriptor(dev, 0, &config) != LIBUSB_SUCCESS) {
            config = nullptr;
        }
    }
    // Keeps the first bulk IN and the first bulk OUT endpoint. A slot of 0 means not found yet,
    // which works because address 0 is the control endpoint and never bulk.
    if (config != nullptr && config->bNumInterfaces > 0 &&
        config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) {
                continue;
            }
            const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
            std::uint8_t& slot = in ? device.in : device.out;
            if (slot == 0) {
                slot = ep.bEndpointAddress;
            }
        }
    }
    libusb_free_config_descriptor(config);
    // The interface is not claimed yet, so closing is enough here.
    if (device.in == 0 || device.out == 0) {
        libusb_close(device.handle);
        m_lastError = std::string("Устройство ") + node + " (USB " + IdText(m_id) +
                      ") не похоже на логгер: нет конечных точек для обмена.";
        return kUsbDeviceNotFound;
    }

    // Not every platform can detach a kernel driver; claiming then tells whether one is in the way.
    libusb_set_auto_detach_kernel_driver(device.handle, 1);
    // On failure the handle is closed without a release, because nothing was claimed; access, busy
    // and other errors map to three different codes.
    rc = libusb_claim_interface(device.handle, kInterface);
    *libusbError = rc;
    if (rc != LIBUSB_SUCCESS) {
        libusb_close(device.handle);
        if (rc == LIBUSB_ERROR_ACCESS) {
            m_lastError = UsbPermissionText(m_id, node);
            return kUsbAccessDenied;
        }
        m_lastError = rc == LIBUSB_ERROR_BUSY
                          ? std::string("Логгер (") + node + ") занят другой программой."
                          : std::string("Не удалось занять интерфейс логгера (") + node +
                                "): " + libusb_strerror(rc);
        return rc == LIBUSB_ERROR_BUSY ? kUsbBusy : kUsbDeviceNotFound;
    }

    // Handles are numbered from m_nextHandle, and the map keeps a copy of the device with its
    // endpoints; success clears the error text.
    const UsbHandle id = m_nextHandle++;
    m_devices.emplace(id, device);
    *handle = id;
    m_lastError.clear();
    return kUsbSuccess;
}

// Traces before Release, while the entry still holds the node's name.
int LibusbLibrary::Close(UsbHandle handle) {
    const auto it = m_devices.find(handle);
    if (it == m_devices.end()) {
        return kUsbInvalidHandle;
    }
    if (m_trace) {
        m_trace->Close(it->second.node);
    }
    Release(it->second);
    m_devices.erase(it);
    return kUsbSuccess;
}

// count is zeroed first so that early returns report no bytes. A length above INT_MAX is refused
// because libusb takes an int. After a submit, count holds whatever was moved, even when a read
// times out.
int LibusbLibrary::Transfer(UsbHandle handle, std::uint8_t endpointKind, std::uint8_t* buf,
                            std::uint32_t len, std::uint32_t* count, std::uint32_t timeoutMs) {
    *count = 0;
    const auto it = m_devices.find(handle);
    if (it == m_devices.end()) {
        return kUsbInvalidHandle;
    }
    const bool in = endpointKind == LIBUSB_ENDPOINT_IN;
    if (len > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        return kUsbInvalidParameter;
    }
    int transferred = 0;
    const int rc = BulkTransfer(it->second.handle, in ? it->second.in : it->second.out, buf,
                                static_cast<int>(len), &transferred, LibusbTimeout(timeoutMs));
    *count = static_cast<std::uint32_t>(transferred);
    const int status = rc == LIBUSB_SUCCESS         ? kUsbSuccess
                       : rc == LIBUSB_ERROR_TIMEOUT ? (in ? kUsbReadTimedOut : kUsbWriteTimedOut)
                       : in                         ? kUsbReadError
                                                    : kUsbWriteError;
    if (m_trace) {
        m_trace->Transfer(in ? UsbTrace::Direction::In : UsbTrace::Direction::Out,
                          in ? it->second.in : it->second.out, len, *count, status,
                          rc != LIBUSB_SUCCESS ? libusb_error_name(rc) : "", buf);
    }
    return status;
}

// Submits the transfer and runs libusb's events itself instead of making a blocking call, so that
// AbortTransfers can cancel it from another thread. The abort check and the recording of m_running
// share one lock, so an abort cannot fall between them; once m_aborted is set, a transfer returns
// LIBUSB_ERROR_INTERRUPTED without being submitted.
int LibusbLibrary::BulkTransfer(libusb_device_handle* handle, std::uint8_t endpoint,
                                std::uint8_t* buf, int len, int* transferred, unsigned timeoutMs) {
    *transferred = 0;
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (transfer == nullptr) {
        return LIBUSB_ERROR_NO_MEM;
    }
    int completed = 0;
    libusb_fill_bulk_transfer(transfer, handle, endpoint, buf, len, MarkCompleted, &completed,
                              timeoutMs);
    {
        std::lock_guard lock(m_abortMutex);
        if (m_aborted) {
            libusb_free_transfer(transfer);
            return LIBUSB_ERROR_INTERRUPTED;
        }
        const int rc = libusb_submit_transfer(transfer);
        if (rc != LIBUSB_SUCCESS) {
            libusb_free_transfer(transfer);
            return rc;
        }
        m_running = transfer;
    }
    // A transfer whose dev_handle has been cleared is taken as finished with no device, so the
    // loop does not wait for a callback.
    while (completed == 0) {
        const int rc = libusb_handle_events_completed(m_context, &completed);
        if (rc != LIBUSB_SUCCESS && rc != LIBUSB_ERROR_INTERRUPTED) {
            // The transfer may not be left behind with our buffer: cancel it and wait on.
            libusb_cancel_transfer(transfer);
        } else if (transfer->dev_handle == nullptr) {
            transfer->status = LIBUSB_TRANSFER_NO_DEVICE;
            completed = 1;
        }
    }
    {
        // Cleared before the free, so AbortTransfers never cancels a freed transfer.
        std::lock_guard lock(m_abortMutex);
        m_running = nullptr;
    }
    *transferred = transfer->actual_length;
    const int rc = TransferError(transfer->status);
    libusb_free_transfer(transfer);
    return rc;
}

// The cancelled transfer's callback still runs in BulkTransfer's loop; its status becomes
// LIBUSB_ERROR_INTERRUPTED, which the caller sees as a read or write error.
void LibusbLibrary::AbortTransfers() {
    std::lock_guard lock(m_abortMutex);
    m_aborted = true;
    if (m_running != nullptr) {
        libusb_cancel_transfer(m_running);
    }
}

// The overlapped argument is ignored; the wait is bounded by m_readMs.
int LibusbLibrary::Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
                        void* /*overlapped*/) {
    return Transfer(handle, LIBUSB_ENDPOINT_IN, buf, len, got, m_readMs);
}

int LibusbLibrary::Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len,
                         std::uint32_t* done, void* /*overlapped*/) {
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return Transfer(handle, LIBUSB_ENDPOINT_OUT, const_cast<std::uint8_t*>(buf), len, done,
                    m_writeMs);
}

// Takes effect from the next Read or Write and always succeeds.
int LibusbLibrary::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    m_readMs = readMs;
    m_writeMs = writeMs;
    return kUsbSuccess;
}

int LibusbLibrary::GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) {
    *readMs = m_readMs;
    *writeMs = m_writeMs;
    return kUsbSuccess;
}
