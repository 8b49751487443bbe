// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/LoginSessions.h"
#include "cli/UdevRules.h"
#include "link/UsbDeviceProbe.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct CliStreams;
struct DoctorCommand;

// Where termix-cli doctor looks; tests point it at folders of their own.
struct DoctorSources {
    std::vector<std::filesystem::path> udevRuleDirs = DefaultUdevRuleDirs();
    std::filesystem::path sysfsUsbDevices = "/sys/bus/usb/devices";
    std::filesystem::path sysfsUsbBus = "/sys/bus/usb"; // absent: the kernel has no USB at all
    std::filesystem::path logindRunDir = "/run/systemd";
    std::filesystem::path udevControl = "/run/udev/control"; // exists while udev runs
    // The environment's TERMIX_USB_ID when it is set.
    std::optional<std::string> usbIdText;
};

// The real machine's places, and TERMIX_USB_ID from the environment.
DoctorSources DoctorSourcesFromEnvironment();

// What doctor found on the machine. Gathering it reads only: no device is opened for
// transfers and nothing is written anywhere.
struct DoctorFacts {
    UsbId id;
    std::string idError; // TERMIX_USB_ID that is no id
    std::string busError;
    bool usbSubsystem = true; // the machine has a USB bus at all (containers may have none)
    std::vector<FoundUsbDevice> devices;
    bool canOpen = false;
    std::string accessError;
    std::string driver; // on interface 0 of the first device
    std::optional<UdevRuleMatch> rule;
    std::vector<std::filesystem::path> ruleDirs;
    bool udevRunning = false;
    SeatSession session;
    std::string user;
    bool root = false;
};

DoctorFacts ExamineMachine(const DoctorSources& sources);

struct DoctorLine {
    std::string check; // device, access, driver, udev-rule, session
    bool ok = false;
    std::string text;
};

struct Diagnosis {
    std::vector<DoctorLine> lines;
    bool usable = false;
    std::string fix; // for the first problem that matters; empty when there is none
};

Diagnosis Diagnose(const DoctorFacts& facts);

// Lines marked ✓ / ✗, the verdict and the fix.
std::string DiagnosisText(const Diagnosis& diagnosis);
std::string DiagnosisJson(const Diagnosis& diagnosis, const DoctorFacts& facts);

// termix-cli doctor: the lines (or JSON) on io.out; 0 when the logger can be used, else 1.
int RunDoctor(const DoctorCommand& cmd, const DoctorSources& sources, CliStreams& io);
