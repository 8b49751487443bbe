// SPDX-License-Identifier: GPL-3.0-or-later
// termix-cli doctor's reading of udev rules and logind sessions, and its verdicts. The
// emulated bus is in tests/usb.
#include "cli/Doctor.h"

#include "cli/CliArgs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The id the tests look for; it is also the one shown as "10c4:ea61" when TERMIX_USB_ID is not
// set.
const UsbId kLogger{0x10C4, 0xEA61};

// A rules folder with the given files.
fs::path Rules(const TempDir& dir, const std::string& folder,
               const std::vector<std::pair<std::string, std::string>>& files) {
    // Creates the folder under the temp dir if needed and writes each file, replacing any file of
    // the same name. The returned path is meant to be one of the folders passed to FindUdevRule.
    const fs::path path = dir / folder;
    fs::create_directories(path);
    for (const auto& [name, text] : files) {
        WriteAll(path / name, text);
    }
    return path;
}

// With only the shipped resources folder searched, the logger's rule is found with uaccess and
// before seat-late. A product id one lower (0xEA60) finds nothing.
TEST(UdevRules, TheShippedRuleMatchesTheLoggerAndNothingElse) {
    const auto match = FindUdevRule(kLogger, {fs::path(TERMIX_RESOURCES_DIR)});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->file.filename(), "70-termix-logger.rules");
    EXPECT_TRUE(match->uaccess);
    EXPECT_FALSE(match->afterSeatLate);
    EXPECT_FALSE(FindUdevRule({0x10C4, 0xEA60}, {fs::path(TERMIX_RESOURCES_DIR)}));

    // The rule doctor proposes is found as well, for another id too.
    TempDir dir;
    // The text LoggerRuleText proposes, written for an id other than the logger's, must parse back
    // as a uaccess rule for that id.
    const UsbId other{0x1234, 0xabcd};
    const auto etc = Rules(dir, "etc", {{"70-termix-logger.rules", LoggerRuleText(other) + "\n"}});
    const auto proposed = FindUdevRule(other, {etc});
    ASSERT_TRUE(proposed);
    EXPECT_TRUE(proposed->uaccess);
}

TEST(UdevRules, FoldersMasksPatternsAndOrder) {
    TempDir dir;
    // The rule spans two lines joined by a backslash, and its product is a pattern: "ea6[01]"
    // matches ea61 through the bracket, with "|8a2a" as an alternative. Access comes from MODE and
    // GROUP, not from uaccess.
    const std::string grant =
        R"(SUBSYSTEM=="usb", ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="ea6[01]|8a2a", \
  MODE="0660", GROUP="plugdev")";
    // etc holds only a comment that names the vendor, which must not count as a match; the folders
    // are searched in the order given, etc before lib.
    const auto etc = Rules(dir, "etc", {{"50-other.rules", "# ATTR{idVendor}==\"10c4\"\n"}});
    const auto lib = Rules(dir, "lib", {{"60-logger.rules", grant + "\n"}});

    auto match = FindUdevRule(kLogger, {etc, lib});
    ASSERT_TRUE(match) << "continued lines, globs and alternatives";
    EXPECT_EQ(match->file, lib / "60-logger.rules");
    EXPECT_FALSE(match->uaccess);
    EXPECT_EQ(match->mode, "0660");
    EXPECT_EQ(match->group, "plugdev");

    // A file of the same name in an earlier folder replaces it; a link to /dev/null masks it.
    WriteAll(etc / "60-logger.rules", std::string("# emptied by the admin\n"));
    EXPECT_FALSE(FindUdevRule(kLogger, {etc, lib}));
    fs::remove(etc / "60-logger.rules");
    // A link to /dev/null in the earlier folder masks the rule in the same way.
    fs::create_symlink("/dev/null", etc / "60-logger.rules");
    EXPECT_FALSE(FindUdevRule(kLogger, {etc, lib}));

    // A negated match excludes the logger; a rule that only names it grants nothing.
    const auto neg = Rules(dir, "neg",
                           {{"10-not.rules", R"(ATTR{idVendor}!="10c4", ATTR{idProduct}=="ea61", )"
                                             R"(TAG+="uaccess")"
                                             "\n"},
                            {"20-name.rules", R"(ATTR{idVendor}=="10c4", ATTR{idProduct}=="ea61", )"
                                              R"(SYMLINK+="logger")"
                                              "\n"}});
    // 10-not.rules is passed over because of the != on the vendor, even though it sets uaccess.
    // 20-name.rules still comes back as the match, with uaccess, mode and group all empty.
    match = FindUdevRule(kLogger, {neg});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->file.filename(), "20-name.rules");
    EXPECT_FALSE(match->uaccess || !match->mode.empty() || !match->group.empty());

    // uaccess after 73-seat-late.rules comes too late.
    const auto late = Rules(dir, "late", {{"99-termix.rules", LoggerRuleText(kLogger) + "\n"}});
    match = FindUdevRule(kLogger, {late});
    ASSERT_TRUE(match);
    EXPECT_TRUE(match->afterSeatLate);
}

// Builds a fake logind run folder with users, sessions, seats and system subfolders. The user file
// is written as uid 1000 only when its text is not empty; each session's file is named by its id.
// All four folders are created so that a leftover case can remove some of them.
fs::path Logind(const TempDir& dir, const std::string& userFile,
                const std::vector<std::pair<std::string, std::string>>& sessions) {
    const fs::path run = dir / "systemd";
    fs::create_directories(run / "users");
    fs::create_directories(run / "sessions");
    fs::create_directories(run / "seats");
    fs::create_directories(run / "system");
    if (!userFile.empty()) {
        WriteAll(run / "users" / "1000", userFile);
    }
    for (const auto& [id, text] : sessions) {
        WriteAll(run / "sessions" / id, text);
    }
    return run;
}

TEST(LoginSessions, TheActiveSessionOnASeatCounts) {
    TempDir dir;
    // A run folder that does not exist means no logind at all.
    EXPECT_FALSE(FindSeatSession(dir / "absent", 1000).logindRunning);

    const std::string local = "# This is private data. Do not parse.\nSEAT=seat0\nREMOTE=0\n";
    // Sessions 7, 3 and 5 are listed in that order: 7 is remote, 3 is local but inactive, 5 is
    // local and active. 5 is chosen, so an active local session wins over an earlier inactive one,
    // and remote ones are passed over.
    auto run = Logind(
        dir, "NAME=ivan\nSESSIONS=\"7 3 5\"\n",
        {{"7", "REMOTE=1\nACTIVE=1\n"}, {"3", local + "ACTIVE=0\n"}, {"5", local + "ACTIVE=1\n"}});
    SeatSession s = FindSeatSession(run, 1000);
    EXPECT_TRUE(s.logindRunning);
    EXPECT_EQ(s.id, "5");
    EXPECT_EQ(s.seat, "seat0");
    EXPECT_TRUE(s.active);

    TempDir other;
    // The only local session is inactive: it is still reported, with active false.
    run = Logind(other, "SESSIONS=3\n", {{"3", local + "ACTIVE=0\n"}});
    s = FindSeatSession(run, 1000);
    EXPECT_EQ(s.id, "3");
    EXPECT_FALSE(s.active);

    // What is left of a logind that no longer runs is no logind.
    struct Leftover {
        const char* what;
        std::vector<const char*> removed;
        bool elogind;
        bool running;
    };
    // Each row removes some folders and may add a pid file. With all four folders logind counts as
    // running. Without system/ it counts as running only when elogind.pid is present. Without
    // seats/ it never counts as running.
    const Leftover leftovers[] = {
        {"logind under systemd", {}, false, true},
        {"elogind without systemd", {"system"}, true, true},
        {"users/ alone", {"system", "seats"}, false, false},
        {"no seats/", {"seats"}, false, false},
        {"no init that runs logind", {"system"}, false, false},
    };
    for (const Leftover& l : leftovers) {
        TempDir leftover;
        const fs::path runDir = Logind(leftover, "SESSIONS=3\n", {{"3", local + "ACTIVE=1\n"}});
        for (const char* name : l.removed) {
            fs::remove_all(runDir / name);
        }
        if (l.elogind) {
            // The pid file goes in the parent of the run folder, next to the systemd folder.
            WriteAll(leftover / "elogind.pid", std::string("42\n"));
        }
        s = FindSeatSession(runDir, 1000);
        EXPECT_EQ(s.logindRunning, l.running) << l.what;
    }

    TempDir ssh;
    // A remote session with an empty SEAT gives no session id, only the remoteOnly flag.
    run = Logind(ssh, "SESSIONS=9\n", {{"9", "REMOTE=1\nACTIVE=1\nSEAT=\n"}});
    s = FindSeatSession(run, 1000);
    EXPECT_TRUE(s.id.empty());
    EXPECT_TRUE(s.remoteOnly);
}

// Facts of a logger that is there, with a working rule and an active local session.
DoctorFacts Good() {
    // Every DoctorVerdict case starts from these facts and changes only what it tests.
    DoctorFacts f;
    f.devices.push_back({1, 2, "/dev/bus/usb/001/002", "1-1"});
    f.canOpen = true;
    UdevRuleMatch rule;
    rule.file = "/usr/lib/udev/rules.d/70-termix-logger.rules";
    rule.uaccess = true;
    f.rule = rule;
    f.ruleDirs = {"/etc/udev/rules.d"};
    f.udevRunning = true;
    f.session = {true, "2", "seat0", true, false};
    f.user = "ivan";
    return f;
}

TEST(DoctorVerdict, TheFirstProblemDecidesTheFix) {
    // Re-applies the rules to a logger that is already plugged in; the ids are in lowercase hex.
    const std::string trigger = "sudo udevadm trigger --action=add --subsystem-match=usb "
                                "--attr-match=idVendor=10c4 --attr-match=idProduct=ea61";
    // Installs the proposed rule in /etc, reloads udev, then runs the trigger, so the logger is
    // usable without unplugging it.
    const std::string installRule =
        "echo '" + LoggerRuleText(kLogger) +
        "' | sudo tee /etc/udev/rules.d/70-termix-logger.rules >/dev/null && sudo udevadm "
        "control --reload && " +
        trigger;
    // change edits the good facts. failing lists the names of the checks that are not ok,
    // separated by spaces, in the order the diagnosis lists them.
    struct Case {
        const char* what;
        void (*change)(DoctorFacts&);
        bool usable;
        std::string failing; // the checks marked ✗
        std::string fix;
    };
    // Examples from the table: with "no rule", canOpen is false and the rule is gone, so both
    // access and udev-rule fail and the fix installs the rule. With "rule added after plugging
    // in", the rule is there but access fails, so only the trigger is proposed. A kernel driver
    // such as cp210x is fine, but usbfs means another program has the device. With no rule but
    // access still working, the logger is usable, yet the rule check fails.
    const std::vector<Case> cases{
        {"all well", [](DoctorFacts&) {}, true, "", ""},
        {"a kernel driver is detached by libusb", [](DoctorFacts& f) { f.driver = "cp210x"; }, true,
         "", ""},
        {"another program has it", [](DoctorFacts& f) { f.driver = "usbfs"; }, false, "driver",
         "закройте программу, которая открыла логгер; её покажет: fuser -v "
         "/dev/bus/usb/001/002"},
        {"no rule", [](DoctorFacts& f) { f.canOpen = false, f.rule.reset(); }, false,
         "access udev-rule", installRule},
        {"rule too late", [](DoctorFacts& f) { f.canOpen = false, f.rule->afterSeatLate = true; },
         false, "access udev-rule", installRule},
        {"rule added after plugging in", [](DoctorFacts& f) { f.canOpen = false; }, false, "access",
         trigger},
        {"another user on the screen",
         [](DoctorFacts& f) { f.canOpen = false, f.session.active = false; }, false,
         "access session", "loginctl activate 2"},
        {"only over ssh",
         [](DoctorFacts& f) {
             // The comma operator makes two assignments in one expression statement. Here the
             // session is replaced by one with no id or seat that is only remote.
             f.canOpen = false, f.session = {true, "", "", false, true};
         },
         false, "access session",
         "sudo setfacl -m u:ivan:rw /dev/bus/usb/001/002   (до отключения логгера)"},
        {"no udev daemon", [](DoctorFacts& f) { f.canOpen = false, f.udevRunning = false; }, false,
         "access udev-rule", "sudo setfacl -m u:ivan:rw /dev/bus/usb/001/002"},
        {"usable now, lost at the next plug-in", [](DoctorFacts& f) { f.rule.reset(); }, true,
         "udev-rule", installRule},
        {"no logger", [](DoctorFacts& f) { f.devices.clear(); }, false, "device",
         "подключите логгер к порту USB компьютера и запустите termix-cli doctor снова"},
        {"no USB at all (a container)",
         [](DoctorFacts& f) { f.devices.clear(), f.usbSubsystem = false; }, false, "device",
         "запустите termix-cli doctor там, куда подключён логгер, или передайте USB-устройство "
         "логгера в эту систему (контейнер, виртуальную машину)"},
        {"a group rule needs no session",
         [](DoctorFacts& f) { f.rule->uaccess = false, f.rule->group = "plugdev", f.session = {}; },
         true, "", ""},
    };
    // Each case gets fresh facts, so no change carries over into the next case; the full text is
    // printed when the failing checks differ.
    for (const Case& c : cases) {
        DoctorFacts f = Good();
        c.change(f);
        const Diagnosis d = Diagnose(f);
        std::string failing;
        for (const auto& line : d.lines) {
            if (!line.ok) {
                failing += (failing.empty() ? "" : " ") + line.check;
            }
        }
        EXPECT_EQ(d.usable, c.usable) << c.what;
        EXPECT_EQ(failing, c.failing) << c.what << "\n" << DiagnosisText(d);
        EXPECT_EQ(d.fix, c.fix) << c.what;
    }
}

TEST(DoctorVerdict, TextAndJson) {
    DoctorFacts f = Good();
    // A kernel driver and a second logger: the text counts two devices and reports the first one
    // pushed.
    f.driver = "cp210x";
    f.devices.push_back({3, 7, "/dev/bus/usb/003/007", "3-2"});
    const Diagnosis d = Diagnose(f);
    EXPECT_EQ(DiagnosisText(d),
              "✓ Логгер на шине USB: 10c4:ea61, шина 001, устройство 002, /dev/bus/usb/001/002 "
              "(их 2, программа берёт этот)\n"
              "✓ Пользователь ivan может открыть /dev/bus/usb/001/002\n"
              "✓ Интерфейс 0 держит драйвер ядра cp210x; libusb отключит его при открытии и "
              "вернёт после\n"
              "✓ Правило udev для 10c4:ea61 установлено: "
              "/usr/lib/udev/rules.d/70-termix-logger.rules (TAG+=\"uaccess\")\n"
              "✓ Сеанс 2 пользователя ivan локальный (seat0) и активный: uaccess даёт ему "
              "доступ\n"
              "Логгером можно пользоваться.\n");
    // The JSON also takes the facts, because its device, udevRule and session fields come from
    // them; fix is null when there is nothing to fix.
    const std::string json = DiagnosisJson(d, f);
    EXPECT_TRUE(json.starts_with("{\"usable\":true,\"usbId\":\"10c4:ea61\",\"checks\":[{\"check\":"
                                 "\"device\",\"ok\":true,\"text\":\"Логгер на шине USB"))
        << json;
    EXPECT_NE(json.find(",\"device\":{\"bus\":1,\"device\":2,\"node\":\"/dev/bus/usb/001/002\","
                        "\"canOpen\":true,\"driver\":\"cp210x\"},\"udevRule\":\"/usr/lib/udev/"
                        "rules.d/70-termix-logger.rules\",\"session\":\"2\",\"fix\":null}\n"),
              std::string::npos)
        << json;

    // The id looked for is TERMIX_USB_ID's; one that is no id is looked for nowhere.
    DoctorFacts other = Good();
    // The id is set directly; the JSON shows it in lowercase.
    other.id = {0x1234, 0xABCD};
    EXPECT_TRUE(DiagnosisJson(Diagnose(other), other)
                    .starts_with("{\"usable\":true,\"usbId\":\"1234:abcd\","));

    // Facts with only an id error: the diagnosis is unusable, the JSON's usbId is null, and the
    // one check line is the error itself.
    DoctorFacts bad;
    bad.idError = "Неверное значение TERMIX_USB_ID";
    EXPECT_TRUE(DiagnosisJson(Diagnose(bad), bad).starts_with("{\"usable\":false,\"usbId\":null,"));
    EXPECT_EQ(DiagnosisText(Diagnose(bad)), "✗ Неверное значение TERMIX_USB_ID\n"
                                            "Логгером пользоваться нельзя.\n"
                                            "Исправить: unset TERMIX_USB_ID\n");
}

// Only reads: the id from TERMIX_USB_ID and whether the machine has a USB bus at all.
TEST(DoctorVerdict, TheMachinesIdAndBus) {
    TempDir dir;
    // bus-usb exists and "absent" does not, which decides usbSubsystem.
    fs::create_directories(dir / "bus-usb");
    struct Case {
        std::optional<std::string> usbIdText;
        const char* bus;
        const char* usbId; // in the JSON
        bool usbSubsystem;
    };
    // With no text the default id is used, an uppercase id is shown in lowercase, and "logger",
    // which is no id, gives null.
    const Case cases[] = {
        {std::nullopt, "bus-usb", "\"10c4:ea61\"", true},
        {"1234:ABCD", "bus-usb", "\"1234:abcd\"", true},
        {"1234:ABCD", "absent", "\"1234:abcd\"", false},
        {"logger", "bus-usb", "null", true},
    };
    for (const Case& c : cases) {
        // Every other source points to paths inside the temp dir that do not exist, so the
        // machine's real rules and sessions are not read.
        DoctorSources sources;
        sources.usbIdText = c.usbIdText;
        sources.sysfsUsbBus = dir / c.bus;
        sources.udevRuleDirs = {dir / "rules"};
        sources.logindRunDir = dir / "systemd";
        sources.udevControl = dir / "control";
        const DoctorFacts f = ExamineMachine(sources);
        EXPECT_NE(DiagnosisJson(Diagnose(f), f).find(std::string(",\"usbId\":") + c.usbId + ","),
                  std::string::npos)
            << c.usbId;
        // usbSubsystem is checked only when the id parsed.
        if (f.idError.empty()) {
            EXPECT_EQ(f.usbSubsystem, c.usbSubsystem) << c.bus;
        }
    }
}

// A user name and a device node come from the system; the terminal shows them, never obeys.
TEST(DoctorVerdict, NamesFromTheSystemReachTheTerminalEscaped) {
    DoctorFacts f = Good();
    // The user name carries an OSC sequence ended by BEL, and the node carries the bytes of U+202E
    // and a line feed; both must show as \x escapes.
    f.user = "ivan\x1b]0;owned\x07";
    f.devices.front().node = "/dev/bus/usb/001/\xe2\x80\xae"
                             "200\n";
    // canOpen is false and an access error is set, so the printed line names both the user and the
    // node.
    f.canOpen = false;
    f.accessError = "нет прав доступа";
    const std::string text = DiagnosisText(Diagnose(f));
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos) << text;
    EXPECT_NE(text.find("Пользователь ivan\\x1b]0;owned\\x07 не может открыть "
                        "/dev/bus/usb/001/\\xe2\\x80\\xae200\\x0a: нет прав доступа\n"),
              std::string::npos)
        << text;
}

TEST(DoctorVerdict, Arguments) {
    // Plain doctor gives json false, --json gives true; an unknown flag and --json with a value
    // are both parse errors.
    const auto plain = ParseCliArgs({"doctor"});
    ASSERT_TRUE(plain.command);
    EXPECT_FALSE(std::get<DoctorCommand>(*plain.command).json);
    const auto json = ParseCliArgs({"doctor", "--json"});
    ASSERT_TRUE(json.command);
    EXPECT_TRUE(std::get<DoctorCommand>(*json.command).json);
    EXPECT_EQ(ParseCliArgs({"doctor", "--fix"}).error,
              "неизвестный аргумент «--fix» команды doctor");
    EXPECT_EQ(ParseCliArgs({"doctor", "--json=yes"}).error, "--json не принимает значения");
    EXPECT_NE(UsageText().find("doctor [--json]"), std::string::npos);
}

} // namespace
