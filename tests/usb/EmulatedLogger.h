// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/SimulatedLogger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

// The emulated bus exists only under umockdev's preload library; without it a bus test program
// says so and exits with this status, which the test runner counts as skipped.
inline constexpr int kNoEmulatedBus = 77;
inline bool EmulatedBusAvailable() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "umockdev") == nullptr) {
        std::fprintf(stderr, "not run under umockdev-wrapper: skipped\n");
        return false;
    }
    return true;
}

// The logger as umockdev's device description: 10c4:ea61 at bus 1, device 2, port 1-1, with
// interface 0 and bulk endpoints 0x01 (OUT) and 0x81 (IN) of 64 bytes.
inline constexpr const char* kEmulatedLoggerNode = "/dev/bus/usb/001/002";
inline constexpr const char* kEmulatedLoggerDevice =
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
    "N: bus/usb/001/002\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "E: DEVNAME=/dev/bus/usb/001/002\n"
    "A: busnum=1\\n\n"
    "A: devnum=2\\n\n"
    "H: descriptors=1201000200000040C41061EA00010102030109022000010100803209"
    "04000002FF0000020705010240000007058102400000\n";

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;
struct _UMockdevIoctlData;

// A logger on an emulated USB bus: umockdev shows libusb a device 10c4:ea61 with interface 0
// and bulk endpoints 0x01 (OUT) and 0x81 (IN), and answers its usbdevfs requests. What goes
// over the endpoints is handled by a SimulatedLogger on the given image, so the emulated
// device speaks the logger's protocol; an IN transfer with nothing to answer stays pending
// until libusb gives up on it, which is a real time-out.
// Needs the umockdev preload library (run under umockdev-wrapper).
class EmulatedLogger {
public:
    explicit EmulatedLogger(const std::filesystem::path& image);
    ~EmulatedLogger();
    EmulatedLogger(const EmulatedLogger&) = delete;
    EmulatedLogger& operator=(const EmulatedLogger&) = delete;

    // What goes wrong on the bus, at one bulk transfer (both directions counted together from 1
    // over the object's life).
    enum class Fault {
        Unplug,       // the logger is gone when the transfer is submitted
        UnplugMidway, // an IN transfer gets half its bytes, then the logger is gone
        Stall,        // the endpoint stalls (URB status -EPIPE)
        Short,        // an IN transfer completes with half the bytes asked for
        Silence,      // from this transfer on the logger answers nothing; libusb times out
    };
    void InjectFault(Fault fault, int nthTransfer);
    // The logger leaves the bus before anyone opens it: libusb no longer lists it.
    void Unplug();

    bool Ready() const { return m_ready; }
    // Interface claims the device granted, and releases asked of it (also those that failed
    // because the logger was gone); lock Guard() while reading them.
    int Claims() const { return m_claims; }
    int Releases() const { return m_releases; }
    // The logger's side; lock Guard() while reading it.
    SimulatedLogger& Logger() { return m_logger; }
    std::unique_lock<std::mutex> Guard() { return std::unique_lock(m_mutex); }

private:
    static int HandleIoctl(_UMockdevIoctlBase* base, _UMockdevIoctlClient* client, void* self);
    bool Handle(_UMockdevIoctlClient* client);
    bool Reap(_UMockdevIoctlClient* client);
    bool SubmitIn(_UMockdevIoctlData* urbData, bool faulty);
    void Vanish();
    std::uint32_t Answer(std::uint8_t* into, std::uint32_t len);
    void Give(_UMockdevIoctlClient* client, _UMockdevIoctlData* urb);

    std::mutex m_mutex;
    SimulatedLogger m_logger;
    UsbHandle m_handle = kNoHandle;
    _UMockdevTestbed* m_testbed = nullptr;
    _UMockdevIoctlBase* m_handler = nullptr;
    bool m_ready = false;
    bool m_gone = false;   // unplugged: every request fails with ENODEV
    bool m_silent = false; // IN transfers are never answered
    int m_transfers = 0;
    int m_faultAt = 0;
    Fault m_fault = Fault::Unplug;
    int m_claims = 0;
    int m_releases = 0;
    // URBs submitted and not yet reaped; each holds a reference.
    std::vector<_UMockdevIoctlData*> m_done;      // finished, waiting to be reaped
    std::vector<_UMockdevIoctlData*> m_pendingIn; // waiting for the logger to answer
    std::vector<_UMockdevIoctlData*> m_discarded; // cancelled by libusb
};
