// SPDX-License-Identifier: GPL-3.0-or-later
// termix-cli doctor against an emulated USB bus: no logger, a logger this user may not open, a
// logger with a kernel driver on interface 0, and a good one. Each run is a child process, as
// the real program is, and the one without permission runs as an unprivileged user.
#include "EmulatedLogger.h"
#include "cli/CliCommands.h"
#include "cli/Doctor.h"
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const char* g_self = nullptr;

// A bus with nothing on it, or with the logger; the driver, if any, is bound to interface 0.
// Every ioctl on the logger's node is counted: doctor must send none.
class EmulatedBus {
public:
    explicit EmulatedBus(bool logger, const std::string& driver = {}) {
        m_testbed = umockdev_testbed_new();
        if (!logger) {
            return;
        }
        m_handler = umockdev_ioctl_base_new();
        g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&EmulatedBus::Count), this);
        GError* error = nullptr;
        bool ok =
            umockdev_testbed_attach_ioctl(m_testbed, kEmulatedLoggerNode, m_handler, &error) &&
            umockdev_testbed_add_from_string(m_testbed, kEmulatedLoggerDevice, &error);
        if (ok && !driver.empty()) {
            const std::string iface = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0\n"
                                      "E: SUBSYSTEM=usb\n"
                                      "E: DEVTYPE=usb_interface\n"
                                      "E: DRIVER=" +
                                      driver +
                                      "\n"
                                      "A: bInterfaceNumber=00\\n\n"
                                      "L: driver=../../../../../../bus/usb/drivers/" +
                                      driver + "\n";
            ok = Add(iface.c_str(), &error);
        }
        if (!ok) {
            ADD_FAILURE() << (error != nullptr ? error->message : "?");
            g_clear_error(&error);
        }
    }
    ~EmulatedBus() {
        umockdev_testbed_clear(m_testbed);
        g_object_unref(m_testbed);
        if (m_handler != nullptr) {
            g_object_unref(m_handler);
        }
    }
    EmulatedBus(const EmulatedBus&) = delete;
    EmulatedBus& operator=(const EmulatedBus&) = delete;

    fs::path Root() const {
        gchar* root = umockdev_testbed_get_root_dir(m_testbed);
        const fs::path path = root;
        g_free(root);
        return path;
    }
    int Ioctls() const { return m_ioctls; }

private:
    bool Add(const char* description, GError** error) {
        return umockdev_testbed_add_from_string(m_testbed, description, error) != FALSE;
    }

    static gboolean Count(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        ++static_cast<EmulatedBus*>(self)->m_ioctls;
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }

    UMockdevTestbed* m_testbed = nullptr;
    UMockdevIoctlBase* m_handler = nullptr;
    std::atomic<int> m_ioctls = 0;
};

struct Doctor {
    int exitCode = -1;
    std::string out;
};

class DoctorOnBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        rules = dir / "rules";
        fs::create_directories(rules);
        fs::copy_file(fs::path(TERMIX_RESOURCES_DIR) / "70-termix-logger.rules",
                      rules / "70-termix-logger.rules");
        udevControl = dir / "udev-control";
        WriteAll(udevControl, std::string());
        logind = dir / "systemd";
        fs::create_directories(logind / "users");
        fs::create_directories(logind / "sessions");
        fs::create_directories(logind / "seats");
        fs::create_directories(logind / "system");
        // The machine has USB, whatever the one running the tests has.
        fs::create_directories(dir / "bus-usb");
        WriteAll(logind / "sessions" / "2", std::string("SEAT=seat0\nREMOTE=0\nACTIVE=1\n"));
        for (const uid_t uid : {getuid(), kNobody}) {
            WriteAll(logind / "users" / std::to_string(uid), std::string("SESSIONS=2\n"));
        }
        // Everything here is read by an unprivileged child too.
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
        fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }

    // While it lives, TSAN_OPTIONS names a copy of its suppressions file in folder (when both
    // are given), for a child started meanwhile; the parent's sanitizer read its own long ago.
    class SanitizerOptionsForChild {
    public:
        explicit SanitizerOptionsForChild(const fs::path& folder) {
            const char* options = std::getenv("TSAN_OPTIONS");
            if (folder.empty() || options == nullptr) {
                return;
            }
            m_saved = options;
            const std::string key = "suppressions=";
            const std::size_t at = m_saved->find(key);
            if (at == std::string::npos) {
                m_saved.reset();
                return;
            }
            const std::size_t from = at + key.size();
            const std::size_t end = std::min(m_saved->find(':', from), m_saved->size());
            const fs::path copy = folder / "tsan.supp";
            std::error_code ec;
            fs::copy_file(m_saved->substr(from, end - from), copy,
                          fs::copy_options::overwrite_existing, ec);
            fs::permissions(copy, fs::perms::others_read, fs::perm_options::add, ec);
            std::string changed = *m_saved;
            changed.replace(from, end - from, copy.string());
            setenv("TSAN_OPTIONS", changed.c_str(), 1);
        }
        ~SanitizerOptionsForChild() {
            if (m_saved) {
                setenv("TSAN_OPTIONS", m_saved->c_str(), 1);
            }
        }
        SanitizerOptionsForChild(const SanitizerOptionsForChild&) = delete;
        SanitizerOptionsForChild& operator=(const SanitizerOptionsForChild&) = delete;

    private:
        std::optional<std::string> m_saved;
    };

    // Runs doctor in a child; asUser switches to that user first (only root can). That user
    // runs a copy of this program from the test's folder: the checkout may lie in a folder
    // others cannot enter (a clone in /root, or in a mktemp -d folder).
    Doctor Run(bool json, std::optional<uid_t> asUser = std::nullopt) {
        std::string program = g_self;
        if (asUser) {
            const fs::path copy = dir / "doctor-child";
            fs::copy_file("/proc/self/exe", copy, fs::copy_options::overwrite_existing);
            fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
            program = copy.string();
        }
        // ThreadSanitizer reads its suppressions at start; a file in the checkout is out of that
        // user's reach as well, so the child is pointed at a copy beside the program.
        const SanitizerOptionsForChild sanitizer(asUser ? dir.Path() : fs::path());
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe";
            return {};
        }
        std::vector<std::string> args{
            program,         "--doctor-child",     rules.string(),
            logind.string(), udevControl.string(), json ? "json" : "text"};
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            if (asUser &&
                (setgroups(0, nullptr) != 0 || setgid(*asUser) != 0 || setuid(*asUser) != 0)) {
                _exit(120);
            }
            execv(program.c_str(), argv.data());
            _exit(121);
        }
        close(pipeFds[1]);
        Doctor result;
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    TempDir dir;
    fs::path rules;
    fs::path logind;
    fs::path udevControl;
};

TEST_F(DoctorOnBusTest, NoLoggerOnTheBus) {
    EmulatedBus bus(false);
    const Doctor d = Run(false);
    EXPECT_EQ(d.exitCode, 1) << d.out;
    EXPECT_TRUE(d.out.starts_with("✗ Логгер (USB 10c4:ea61) не найден на шине USB\n")) << d.out;
    EXPECT_NE(d.out.find("✓ Правило udev для 10c4:ea61 установлено: " +
                         (rules / "70-termix-logger.rules").string() + " (TAG+=\"uaccess\")\n"),
              std::string::npos)
        << d.out;
    EXPECT_NE(d.out.find("\nИсправить: подключите логгер к порту USB компьютера"),
              std::string::npos)
        << d.out;
}

TEST_F(DoctorOnBusTest, ALoggerThisUserMayNotOpen) {
    EmulatedBus bus(true);
    const fs::path node = bus.Root() / "dev/bus/usb/001/002";
    std::optional<uid_t> user;
    if (getuid() == 0) {
        // Root opens anything: the child becomes nobody, who may read the bus but not the node.
        ASSERT_EQ(chown(bus.Root().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod(bus.Root().c_str(), 0755), 0);
        ASSERT_EQ(chmod(node.c_str(), 0600), 0);
        user = kNobody;
    } else {
        ASSERT_EQ(chmod(node.c_str(), 0), 0);
    }
    const Doctor d = Run(false, user);
    EXPECT_EQ(d.exitCode, 1) << d.out;
    const std::string name = getuid() == 0 ? "nobody" : "";
    EXPECT_NE(d.out.find("\n✗ Пользователь " + name), std::string::npos) << d.out;
    EXPECT_NE(d.out.find(" не может открыть /dev/bus/usb/001/002: нет прав на чтение и запись\n"),
              std::string::npos)
        << d.out;
    EXPECT_TRUE(d.out.starts_with("✓ Логгер на шине USB: 10c4:ea61, шина 001, устройство 002, "
                                  "/dev/bus/usb/001/002\n"))
        << d.out;
    if (user) {
        // Rule and session are in order, so the rule has not reached the device yet.
        EXPECT_NE(d.out.find("\nИсправить: sudo udevadm trigger --action=add "
                             "--subsystem-match=usb --attr-match=idVendor=10c4 "
                             "--attr-match=idProduct=ea61\n"),
                  std::string::npos)
            << d.out;
    }
    EXPECT_EQ(bus.Ioctls(), 0);
}

TEST_F(DoctorOnBusTest, AKernelDriverOnInterfaceZero) {
    EmulatedBus bus(true, "cp210x");
    const Doctor d = Run(false);
    EXPECT_EQ(d.exitCode, 0) << d.out;
    EXPECT_NE(d.out.find("\n✓ Интерфейс 0 держит драйвер ядра cp210x; libusb отключит его при "
                         "открытии и вернёт после\n"),
              std::string::npos)
        << d.out;
    EXPECT_EQ(bus.Ioctls(), 0);
}

TEST_F(DoctorOnBusTest, AGoodLogger) {
    EmulatedBus bus(true);
    const Doctor d = Run(false);
    EXPECT_EQ(d.exitCode, 0) << d.out;
    EXPECT_EQ(d.out.find("✗"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\n✓ Интерфейс 0 не занят драйвером ядра\n"), std::string::npos) << d.out;
    EXPECT_TRUE(d.out.ends_with("\nЛоггером можно пользоваться.\n")) << d.out;

    const Doctor json = Run(true);
    EXPECT_EQ(json.exitCode, 0) << json.out;
    EXPECT_TRUE(json.out.starts_with("{\"usable\":true,\"usbId\":\"10c4:ea61\",")) << json.out;
    EXPECT_NE(json.out.find("\"device\":{\"bus\":1,\"device\":2,\"node\":\"/dev/bus/usb/001/"
                            "002\",\"canOpen\":true,\"driver\":null}"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(bus.Ioctls(), 0);
}

// The child's side: doctor on the emulated bus with the test's rules, sessions and udev.
int DoctorChild(char** argv) {
    DoctorSources sources;
    sources.udevRuleDirs = {argv[0]};
    sources.logindRunDir = argv[1];
    sources.sysfsUsbBus = std::filesystem::path(argv[1]).parent_path() / "bus-usb";
    sources.udevControl = argv[2];
    DoctorCommand cmd;
    cmd.json = std::strcmp(argv[3], "json") == 0;
    CliStreams io{std::cout, std::cerr, false};
    const int code = RunDoctor(cmd, sources, io);
    std::cout.flush();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    g_self = argv[0];
    if (argc == 6 && std::strcmp(argv[1], "--doctor-child") == 0) {
        return DoctorChild(argv + 2);
    }
    if (!EmulatedBusAvailable()) {
        return kNoEmulatedBus;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
