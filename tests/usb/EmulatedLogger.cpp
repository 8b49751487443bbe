// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmulatedLogger.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

namespace {

// Device node at which the ioctl handler is attached; it must match the DEVNAME in the device
// description.
constexpr const char* kNode = kEmulatedLoggerNode;
constexpr const char* kDevice = kEmulatedLoggerDevice;
// The description's P: path under /sys; removing the device by this path is what makes libusb stop
// listing it.
constexpr const char* kSysfsPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";

// Only valid on data resolved with at least sizeof(usbdevfs_urb) bytes, as the submit path does.
usbdevfs_urb* UrbOf(UMockdevIoctlData* data) {
    return reinterpret_cast<usbdevfs_urb*>(data->data);
}

} // namespace

// If the image cannot be opened, no testbed is made and m_ready stays false, so tests see Ready()
// fail.
EmulatedLogger::EmulatedLogger(const std::filesystem::path& image) : m_logger(image) {
    if (m_logger.Open(0, &m_handle) != kUsbSuccess) {
        std::fprintf(stderr, "emulated logger: %s\n", m_logger.LastError().c_str());
        return;
    }
    m_testbed = umockdev_testbed_new();
    m_handler = umockdev_ioctl_base_new();
    // this is passed as the user data and comes back to HandleIoctl as self.
    g_signal_connect_after(m_handler, "handle-ioctl", G_CALLBACK(&EmulatedLogger::HandleIoctl),
                           this);
    GError* error = nullptr;
    // The handler goes first so that the device answers as soon as it appears.
    if (!umockdev_testbed_attach_ioctl(m_testbed, kNode, m_handler, &error) ||
        !umockdev_testbed_add_from_string(m_testbed, kDevice, &error)) {
        std::fprintf(stderr, "emulated logger: %s\n", error != nullptr ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    // False outside the preload library, even when the testbed was built.
    m_ready = umockdev_in_mock_environment();
}

EmulatedLogger::~EmulatedLogger() {
    // The testbed is cleared before its last reference goes.
    if (m_testbed != nullptr) {
        umockdev_testbed_clear(m_testbed);
        g_object_unref(m_testbed);
    }
    if (m_handler != nullptr) {
        g_object_unref(m_handler);
    }
    // Each queued URB holds one reference, taken when it was submitted; all three lists are
    // dropped here.
    for (auto* list : {&m_done, &m_pendingIn, &m_discarded}) {
        for (UMockdevIoctlData* urb : *list) {
            umockdev_ioctl_data_unref(urb);
        }
    }
    m_logger.Close(m_handle);
}

// A later call replaces the earlier fault. Transfers count from 1 because the counter is
// incremented before the compare, so nthTransfer 1 hits the first bulk submit; the default
// m_faultAt of 0 never matches.
void EmulatedLogger::InjectFault(Fault fault, int nthTransfer) {
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultAt = nthTransfer;
}

void EmulatedLogger::Unplug() {
    std::lock_guard lock(m_mutex);
    // Vanish also runs so that an already opened handle sees ENODEV.
    umockdev_testbed_remove_device(m_testbed, kSysfsPath);
    Vanish();
}

// As the kernel does on a disconnect: URBs in flight end with -ESHUTDOWN and stay reapable,
// every later request fails with ENODEV.
void EmulatedLogger::Vanish() {
    // Pending IN URBs move to m_done, so a later reap still returns them once, ended with
    // -ESHUTDOWN.
    m_gone = true;
    for (UMockdevIoctlData* urb : m_pendingIn) {
        UrbOf(urb)->status = -ESHUTDOWN;
        UrbOf(urb)->actual_length = 0;
        m_done.push_back(urb);
    }
    m_pendingIn.clear();
}

// The logger's answer to an IN transfer of len bytes, as much of it as is queued.
std::uint32_t EmulatedLogger::Answer(std::uint8_t* into, std::uint32_t len) {
    std::uint32_t got = 0;
    // A failed read counts as no bytes.
    if (m_logger.Read(m_handle, into, len, &got, nullptr) != kUsbSuccess) {
        return 0;
    }
    return got;
}

int EmulatedLogger::HandleIoctl(UMockdevIoctlBase* /*base*/, UMockdevIoctlClient* client,
                                void* self) {
    auto* me = static_cast<EmulatedLogger*>(self);
    // libusb runs its transfers on its own threads while tests read the counters under Guard(), so
    // every request is handled under this lock.
    std::lock_guard lock(me->m_mutex);
    return me->Handle(client) ? TRUE : FALSE;
}

bool EmulatedLogger::Handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);

    // A claim counts when it succeeds; a release whenever the program tries, as a logger that
    // has gone cannot take it any more.
    const bool claim = request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_DISCONNECT_CLAIM;
    // Example: unplugged, then a claim: m_claims stays as it was, while a release still adds one,
    // so a program that releases after a failed claim leaves the counts unequal.
    m_claims += claim && !m_gone ? 1 : 0;
    m_releases += request == USBDEVFS_RELEASEINTERFACE ? 1 : 0;
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    // Once gone, only a reap with something queued is served. After Vanish with one pending IN,
    // the first reap returns it with -ESHUTDOWN and the second gets ENODEV.
    if (m_gone && !(reap && (!m_done.empty() || !m_discarded.empty()))) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
        // Reap after disconnect is announced because Vanish keeps ended URBs reapable.
        const std::uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION |
                                    USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                    USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        std::memcpy(caps->data, &value, sizeof value);
        umockdev_ioctl_data_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_IOCTL: // reattaching the kernel driver that the claim detached
        // These succeed without changing anything on the emulated side.
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_GETDRIVER:
        umockdev_ioctl_client_complete(client, -1, ENODATA); // no kernel driver bound
        return true;

    case USBDEVFS_SUBMITURB: {
        UMockdevIoctlData* urbData =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        usbdevfs_urb* urb = UrbOf(urbData);
        // A negative length is refused here, before it is cast to unsigned sizes below.
        if (urb->type != USBDEVFS_URB_TYPE_BULK || urb->buffer_length < 0) {
            umockdev_ioctl_data_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return true;
        }
        // Refused submits are not counted; OUT and IN share this one counter.
        const int nth = ++m_transfers;
        const bool faulty = nth == m_faultAt;
        // The submit itself fails and the URB is never queued, so its reference is dropped at
        // once.
        if (faulty && m_fault == Fault::Unplug) {
            umockdev_ioctl_data_unref(urbData);
            Vanish();
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return true;
        }
        // Silence is sticky: once set it stays for the rest of the object's life.
        m_silent = m_silent || (faulty && m_fault == Fault::Silence);
        // Bit 0x80 of the endpoint address marks an IN endpoint.
        if ((urb->endpoint & 0x80) != 0) {
            if (!SubmitIn(urbData, faulty)) {
                m_pendingIn.push_back(urbData);
            }
        } else if (faulty && m_fault == Fault::Stall) {
            urb->actual_length = 0;
            urb->status = -EPIPE;
            m_done.push_back(urbData);
        } else {
            // Follows the buffer pointer inside the URB to the client's buffer_length bytes.
            UMockdevIoctlData* buffer =
                umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                            static_cast<gsize>(urb->buffer_length), nullptr);
            std::uint32_t done = 0;
            const int status =
                m_logger.Write(m_handle, buffer->data,
                               static_cast<std::uint32_t>(urb->buffer_length), &done, nullptr);
            umockdev_ioctl_data_unref(buffer);
            urb->actual_length = static_cast<int>(done);
            // actual_length keeps what the logger took even when the write failed.
            urb->status = status == kUsbSuccess ? 0 : -EPIPE;
            m_done.push_back(urbData);
        }
        // The submit succeeds; its outcome is seen only when the URB is reaped.
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        return Reap(client);

    case USBDEVFS_DISCARDURB: {
        // The argument holds the client's URB pointer, compared with the client address each
        // resolved URB remembers.
        const auto address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
        const auto it =
            std::find_if(m_pendingIn.begin(), m_pendingIn.end(),
                         [&](UMockdevIoctlData* d) { return d->client_addr == address; });
        // Only pending IN URBs can be discarded; one already finished gives EINVAL.
        if (it == m_pendingIn.end()) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return true;
        }
        m_discarded.push_back(*it);
        m_pendingIn.erase(it);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    default:
        std::fprintf(stderr, "emulated logger: unexpected ioctl 0x%lx\n", request);
        return false;
    }
}

// An IN transfer that the fault settles at once; false leaves it to wait for the logger.
bool EmulatedLogger::SubmitIn(UMockdevIoctlData* urbData, bool faulty) {
    // Silence leaves the URB waiting like an unfaulted one; Reap then never answers it.
    if (!faulty || m_fault == Fault::Silence) {
        return false;
    }
    usbdevfs_urb* urb = UrbOf(urbData);
    std::vector<std::uint8_t> answer(static_cast<std::size_t>(urb->buffer_length));
    // The logger's whole answer is consumed even when less is delivered. Example: buffer_length 64
    // with 64 bytes queued gives got 64 and half 32; 32 bytes reach the client and the other 32
    // are lost. A stall also consumes the answer.
    const std::uint32_t got = Answer(answer.data(), static_cast<std::uint32_t>(answer.size()));
    const std::uint32_t half = static_cast<std::uint32_t>(urb->buffer_length) / 2;
    urb->actual_length = 0;
    urb->status = 0;
    if (m_fault == Fault::Stall) {
        urb->status = -EPIPE;
    } else {
        urb->actual_length = static_cast<int>(std::min(got, half));
        std::memcpy(urb->buffer, answer.data(), static_cast<std::size_t>(urb->actual_length));
        urb->status = m_fault == Fault::UnplugMidway ? -ESHUTDOWN : 0;
    }
    m_done.push_back(urbData);
    // This URB is already in m_done with -ESHUTDOWN; Vanish ends the other pending INs the same
    // way.
    if (m_fault == Fault::UnplugMidway) {
        Vanish();
    }
    return true;
}

bool EmulatedLogger::Reap(UMockdevIoctlClient* client) {
    // Order of reaping: discarded URBs first (with -ENOENT), then finished ones oldest first, then
    // an attempt to answer the oldest pending IN.
    if (!m_discarded.empty()) {
        UMockdevIoctlData* urb = m_discarded.front();
        m_discarded.erase(m_discarded.begin());
        UrbOf(urb)->status = -ENOENT;
        UrbOf(urb)->actual_length = 0;
        Give(client, urb);
        return true;
    }
    if (!m_done.empty()) {
        UMockdevIoctlData* urb = m_done.front();
        m_done.erase(m_done.begin());
        Give(client, urb);
        return true;
    }
    if (!m_pendingIn.empty() && !m_silent) {
        UMockdevIoctlData* urb = m_pendingIn.front();
        usbdevfs_urb* u = UrbOf(urb);
        std::vector<std::uint8_t> answer(static_cast<std::size_t>(u->buffer_length));
        std::uint32_t got = 0;
        // If the logger has nothing, the URB stays pending and the reap gets EAGAIN; libusb's own
        // time-out ends the wait.
        if (m_logger.Read(m_handle, answer.data(), static_cast<std::uint32_t>(answer.size()), &got,
                          nullptr) == kUsbSuccess) {
            m_pendingIn.erase(m_pendingIn.begin());
            // Same address space: the client's buffer can be written directly.
            std::memcpy(u->buffer, answer.data(), got);
            u->actual_length = static_cast<int>(got);
            u->status = 0;
            Give(client, urb);
            return true;
        }
    }
    // Both reap requests get EAGAIN here, since libusb keeps polling.
    umockdev_ioctl_client_complete(client, -1, EAGAIN);
    return true;
}

// Hands a finished URB back to the client and drops our reference.
void EmulatedLogger::Give(UMockdevIoctlClient* client, UMockdevIoctlData* urb) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    // Writes the URB's client address into the client's pointer argument, which is how the caller
    // learns which URB finished.
    umockdev_ioctl_data_set_ptr(out, 0, urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    umockdev_ioctl_data_unref(out);
    // Drops the reference held since submission; the URB is then in no list.
    umockdev_ioctl_data_unref(urb);
}
