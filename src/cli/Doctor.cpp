// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Doctor.h"

#include "cli/CliCommands.h"
#include "platform/FileErrorText.h"
#include "platform/JsonText.h"
#include "platform/TerminalText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace {

// Formats the id as four lowercase hex digits on each side of a colon, e.g. vendor 0x10c4 and
// product 0xea61 give "10c4:ea61"; sixteen bytes hold those nine characters and the terminator.
std::string IdText(const UsbId& id) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
    return text;
}

// Reuses IdText with product 0 and keeps the first four characters: 0x10c4 gives "10c4:0000", then
// "10c4".
std::string Hex4(std::uint16_t v) {
    return IdText({v, 0}).substr(0, 4);
}

// Zero-pads to at least three digits, e.g. bus 1 gives "001" and address 17 gives "017".
std::string Three(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", n);
    return text;
}

// Looks up the real uid in the password database with the reentrant call and a 4096-byte buffer; a
// failed lookup or a missing entry falls back to "uid N", e.g. "uid 1000".
std::string UserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        return entry.pw_name;
    }
    return "uid " + std::to_string(getuid());
}

// Turns the errno left by access() into a reason; EACCES and EPERM share one permission text, and
// any other code goes to FileErrorReason.
std::string AccessErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "нет прав на чтение и запись";
    case ENOENT:
        return "узла устройства нет";
    default:
        return FileErrorReason(error);
    }
}

// Comma-separated list of the folders searched; an empty list gives an empty string.
std::string Join(const std::vector<std::filesystem::path>& dirs) {
    std::string text;
    for (const auto& d : dirs) {
        text += (text.empty() ? "" : ", ") + d.string();
    }
    return text;
}

// Replays an "add" event for USB devices with this vendor and product, so udev applies its rules
// to a logger that is already plugged in.
std::string TriggerCommand(const UsbId& id) {
    return "sudo udevadm trigger --action=add --subsystem-match=usb --attr-match=idVendor=" +
           Hex4(id.vendor) + " --attr-match=idProduct=" + Hex4(id.product);
}

// One shell line that writes LoggerRuleText into a rules file, reloads udev and then triggers the
// device, so access works without replugging.
std::string RuleInstallCommand(const UsbId& id) {
    return "echo '" + LoggerRuleText(id) +
           "' | sudo tee /etc/udev/rules.d/70-termix-logger.rules >/dev/null && "
           "sudo udevadm control --reload && " +
           TriggerCommand(id);
}

// A rule grants access if it tags uaccess and is not placed after 73-seat-late, or if it sets MODE
// or GROUP. For example, uaccess after 73-seat-late with no MODE or GROUP gives false; no rule at
// all also gives false.
bool RuleWorks(const DoctorFacts& f) {
    if (!f.rule) {
        return false;
    }
    const bool uaccessWorks = f.rule->uaccess && !f.rule->afterSeatLate;
    return uaccessWorks || !f.rule->mode.empty() || !f.rule->group.empty();
}

// Checks run in order: no rule, a rule that grants nothing, udev not running, and then success.
// Each failure returns at once, so only the first one found is reported.
DoctorLine RuleLine(const DoctorFacts& f) {
    const std::string id = IdText(f.id);
    if (!f.rule) {
        return {"udev-rule", false,
                "Правило udev для " + id + " не установлено (искал в " + Join(f.ruleDirs) + ")"};
    }
    // The rule's path comes from the filesystem, so it is escaped before it reaches a terminal.
    const std::string file = TerminalText(f.rule->file.string());
    if (!RuleWorks(f)) {
        // A rule that fails while it has uaccess can only have failed by being placed after
        // 73-seat-late, so that is the message chosen.
        return {"udev-rule", false,
                f.rule->uaccess
                    ? "Правило udev " + file +
                          " стоит после 73-seat-late.rules: метка uaccess из него не действует"
                    : "Правило udev " + file + " подходит к " + id +
                          ", но не даёт доступа (нет TAG+=\"uaccess\", MODE или GROUP)"};
    }
    if (!f.udevRunning) {
        return {"udev-rule", false,
                "Правило udev " + file + " установлено, но udev не запущен: оно не применяется"};
    }
    // Lists every grant the rule makes, e.g. uaccess plus MODE 0666 gives TAG+="uaccess",
    // MODE="0666".
    std::string grants = f.rule->uaccess ? "TAG+=\"uaccess\"" : "";
    if (!f.rule->mode.empty()) {
        grants += (grants.empty() ? "" : ", ") + std::string("MODE=\"") + f.rule->mode + "\"";
    }
    if (!f.rule->group.empty()) {
        grants += (grants.empty() ? "" : ", ") + std::string("GROUP=\"") + f.rule->group + "\"";
    }
    return {"udev-rule", true,
            "Правило udev для " + id + " установлено: " + file + " (" + TerminalText(grants) + ")"};
}

// Order matters: root needs nothing, and a working rule without uaccess must grant MODE or GROUP,
// so the session is irrelevant. Only after that do logind, the session's presence and its activity
// count.
DoctorLine SessionLine(const DoctorFacts& f) {
    const SeatSession& s = f.session;
    if (f.root) {
        return {"session", true,
                "Программа запущена от root: доступ к устройству не зависит от uaccess"};
    }
    if (f.rule && !f.rule->uaccess && RuleWorks(f)) {
        return {"session", true, "Правило даёт доступ без uaccess: сеанс не важен"};
    }
    if (!s.logindRunning) {
        return {"session", false, "systemd-logind не работает: uaccess никому не даёт доступа"};
    }
    // An empty id also covers a user with no sessions at all; remoteOnly adds the remark only when
    // sessions exist but none is on a seat.
    if (s.id.empty()) {
        return {"session", false,
                "У пользователя " + f.user + " нет сеанса за этим компьютером" +
                    (s.remoteOnly ? " (только удалённые, например ssh)" : "") +
                    ": uaccess ему доступа не даёт"};
    }
    if (!s.active) {
        return {"session", false,
                "Сеанс " + TerminalText(s.id) + " пользователя " + f.user + " на " +
                    TerminalText(s.seat) +
                    " не активен (на экране другой сеанс): uaccess даёт доступ только активному"};
    }
    return {"session", true,
            "Сеанс " + TerminalText(s.id) + " пользователя " + f.user + " локальный (" +
                TerminalText(s.seat) + ") и активный: uaccess даёт ему доступ"};
}

// The fix for a logger that is there but may not be opened.
std::string PermissionFix(const DoctorFacts& f, const FoundUsbDevice& d) {
    // Without a working rule, any other remedy would be lost at the next plug-in, so installing
    // the rule comes first.
    if (!RuleWorks(f)) {
        return RuleInstallCommand(f.id);
    }
    // An ACL on the device node gives this user read and write directly, bypassing udev and
    // logind.
    const std::string acl = "sudo setfacl -m u:" + f.user + ":rw " + d.node;
    // While udev is not running, no rule is applied, so the ACL is the only suggestion left.
    if (!f.udevRunning) {
        return acl;
    }
    // RuleWorks returned true, so f.rule is set here. A local session that exists but is inactive
    // only needs to be made active.
    if (f.rule->uaccess && !f.session.id.empty() && !f.session.active) {
        return "loginctl activate " + f.session.id;
    }
    // With no local session, or with no logind, uaccess can never apply; the ACL lasts only until
    // the logger is unplugged, and the note says so.
    if (f.rule->uaccess && (f.session.id.empty() || !f.session.logindRunning)) {
        return acl + "   (до отключения логгера)";
    }
    // The rule came after the logger was plugged in.
    return TriggerCommand(f.id);
}

} // namespace

// Gathers every fact before any verdict is made. With TERMIX_USB_ID unset or empty, f.id keeps
// UsbId's default, and that id is the one looked for.
DoctorFacts ExamineMachine(const DoctorSources& sources) {
    DoctorFacts f;
    // An empty variable counts as unset rather than as a bad id.
    if (sources.usbIdText && !sources.usbIdText->empty()) {
        if (const auto id = ParseUsbId(*sources.usbIdText)) {
            f.id = *id;
        } else {
            f.idError = "Неверное значение TERMIX_USB_ID: \"" + TerminalText(*sources.usbIdText) +
                        "\" (нужно vvvv:pppp, например 10c4:ea61)";
        }
    }
    f.ruleDirs = sources.udevRuleDirs;
    // Rule, udev, user and session facts are gathered even for a bad id, using f.id as it stands.
    f.rule = FindUdevRule(f.id, sources.udevRuleDirs);
    std::error_code ec;
    // The error_code overload does not throw; any error reads as false, meaning udev is not
    // running.
    f.udevRunning = std::filesystem::exists(sources.udevControl, ec);
    f.root = getuid() == 0;
    f.user = UserName();
    f.session = FindSeatSession(sources.logindRunDir, getuid());
    // A bad id skips the bus scan entirely, so devices stays empty and Diagnose reports only the
    // id.
    if (!f.idError.empty()) {
        return f;
    }
    f.usbSubsystem = std::filesystem::is_directory(sources.sysfsUsbBus, ec);
    UsbDeviceList list = FindUsbDevices(f.id);
    f.busError = std::move(list.error);
    f.devices = std::move(list.devices);
    if (!f.devices.empty()) {
        const FoundUsbDevice& d = f.devices.front();
        // Only the first device found is tested, with the real uid. errno is read straight after
        // access() fails, before any other call can change it.
        f.canOpen = access(d.node.c_str(), R_OK | W_OK) == 0;
        if (!f.canOpen) {
            f.accessError = AccessErrorText(errno);
        }
        f.driver = Interface0Driver(sources.sysfsUsbDevices, d.sysfsName);
    }
    return f;
}

// The device, access and driver lines appear only when a logger was found; the rule and session
// lines always follow. The suggestion is taken from the first problem in a fixed order: no USB, no
// logger, no access, busy, no working rule.
Diagnosis Diagnose(const DoctorFacts& f) {
    Diagnosis result;
    auto& lines = result.lines;
    if (!f.idError.empty()) {
        lines.push_back({"device", false, f.idError});
        // The variable itself is the problem, so clearing it comes before anything else.
        result.fix = "unset TERMIX_USB_ID";
        return result;
    }
    const std::string id = IdText(f.id);
    const FoundUsbDevice* d = f.devices.empty() ? nullptr : &f.devices.front();
    if (d == nullptr && !f.usbSubsystem) {
        lines.push_back({"device", false,
                         "На этом компьютере нет подсистемы USB (нет /sys/bus/usb): логгер " + id +
                             " здесь не увидеть"});
    } else if (d == nullptr) {
        lines.push_back({"device", false,
                         "Логгер (USB " + id + ") не найден на шине USB" +
                             (f.busError.empty() ? "" : ": " + f.busError)});
    } else {
        std::string text = "Логгер на шине USB: " + id + ", шина " + Three(d->bus) +
                           ", устройство " + Three(d->address) + ", " + d->node;
        if (f.devices.size() > 1) {
            text += " (их " + std::to_string(f.devices.size()) + ", программа берёт этот)";
        }
        lines.push_back({"device", true, text});
        lines.push_back({"access", f.canOpen,
                         "Пользователь " + f.user + (f.canOpen ? " может" : " не может") +
                             " открыть " + d->node + (f.canOpen ? "" : ": " + f.accessError)});
        if (f.driver.empty()) {
            lines.push_back({"driver", true, "Интерфейс 0 не занят драйвером ядра"});
        } else if (f.driver == "usbfs") {
            lines.push_back({"driver", false,
                             "Интерфейс 0 занят другой программой (usbfs): логгер уже открыт"});
        } else {
            lines.push_back({"driver", true,
                             "Интерфейс 0 держит драйвер ядра " + TerminalText(f.driver) +
                                 "; libusb отключит его при открытии и вернёт после"});
        }
    }
    lines.push_back(RuleLine(f));
    lines.push_back(SessionLine(f));

    // Only the device, access and driver facts decide whether the logger is usable; the rule and
    // session lines never do.
    result.usable = d != nullptr && f.canOpen && f.driver != "usbfs";
    // Relies on push order: RuleLine's line was pushed just before SessionLine's, so it sits
    // second from the end.
    const bool ruleOk = lines[lines.size() - 2].ok;
    if (d == nullptr && !f.usbSubsystem) {
        // A container or virtual machine without USB: plugging in changes nothing here.
        result.fix = "запустите termix-cli doctor там, куда подключён логгер, или передайте "
                     "USB-устройство логгера в эту систему (контейнер, виртуальную машину)";
    } else if (d == nullptr) {
        result.fix = "подключите логгер к порту USB компьютера и запустите termix-cli doctor снова";
    } else if (!f.canOpen) {
        result.fix = PermissionFix(f, *d);
    } else if (f.driver == "usbfs") {
        result.fix = "закройте программу, которая открыла логгер; её покажет: fuser -v " + d->node;
    } else if (!ruleOk && !RuleWorks(f)) {
        // Usable now (as root, or by hand), but not after the next plug-in.
        result.fix = RuleInstallCommand(f.id);
    }
    return result;
}

// Line texts and the suggestion are escaped; the marks and the verdict are this program's own
// text.
std::string DiagnosisText(const Diagnosis& diagnosis) {
    std::string text;
    // The lines carry user names, device nodes and paths from the system: whatever they hold
    // is shown, never obeyed, by the terminal.
    for (const auto& line : diagnosis.lines) {
        text += (line.ok ? "✓ " : "✗ ") + TerminalText(line.text) + '\n';
    }
    text += diagnosis.usable ? "Логгером можно пользоваться.\n" : "Логгером пользоваться нельзя.\n";
    if (!diagnosis.fix.empty()) {
        text += "Исправить: " + TerminalText(diagnosis.fix) + '\n';
    }
    return text;
}

namespace {

// Empty values, such as no driver, no session or no suggestion, become JSON null instead of "".
std::string JsonOrNull(const std::string& s) {
    return s.empty() ? "null" : JsonString(s);
}

} // namespace

// Builds one JSON object on a single line with a trailing newline, e.g.
// {"usable":false,"usbId":"10c4:ea61","checks":[...],...}.
std::string DiagnosisJson(const Diagnosis& diagnosis, const DoctorFacts& facts) {
    std::string out = "{\"usable\":" + std::string(diagnosis.usable ? "true" : "false");
    // The id looked for: TERMIX_USB_ID's when it is set, none when it is no id.
    out += ",\"usbId\":" + (facts.idError.empty() ? JsonString(IdText(facts.id)) : "null");
    out += ",\"checks\":[";
    for (std::size_t i = 0; i < diagnosis.lines.size(); ++i) {
        const auto& line = diagnosis.lines[i];
        out += (i > 0 ? "," : "") + std::string("{\"check\":") + JsonString(line.check) +
               ",\"ok\":" + (line.ok ? "true" : "false") + ",\"text\":" + JsonString(line.text) +
               "}";
    }
    out += "],\"device\":";
    // With a bad id the bus was never scanned, and the device is null in either case.
    if (facts.devices.empty() || !facts.idError.empty()) {
        out += "null";
    } else {
        const auto& d = facts.devices.front();
        out += "{\"bus\":" + std::to_string(d.bus) + ",\"device\":" + std::to_string(d.address) +
               ",\"node\":" + JsonString(d.node) +
               ",\"canOpen\":" + (facts.canOpen ? "true" : "false") +
               ",\"driver\":" + JsonOrNull(facts.driver) + "}";
    }
    out += ",\"udevRule\":" + (facts.rule ? JsonString(facts.rule->file.string()) : "null");
    out += ",\"session\":" + JsonOrNull(facts.session.id);
    out += ",\"fix\":" + JsonOrNull(diagnosis.fix) + "}\n";
    return out;
}

// Only the id is read from the environment; every path keeps its default from DoctorSources.
DoctorSources DoctorSourcesFromEnvironment() {
    DoctorSources sources;
    if (const char* id = std::getenv("TERMIX_USB_ID"); id != nullptr) {
        sources.usbIdText = id;
    }
    return sources;
}

// Prints either JSON or text to io.out and exits with kExitOk only when the logger is usable.
int RunDoctor(const DoctorCommand& cmd, const DoctorSources& sources, CliStreams& io) {
    const DoctorFacts facts = ExamineMachine(sources);
    const Diagnosis diagnosis = Diagnose(facts);
    io.out << (cmd.json ? DiagnosisJson(diagnosis, facts) : DiagnosisText(diagnosis));
    return diagnosis.usable ? kExitOk : kExitFailed;
}
