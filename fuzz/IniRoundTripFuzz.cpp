// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: whatever a hand-edited file holds, the setup's values load, save and load
// again unchanged; a write that reports success reads back as written, and a write that fails
// leaves the file as it was. The file lives in a RAM folder of this process.
#include "fuzz/FuzzInput.h"
#include "platform/IniFile.h"
#include "setup/SetupPersistence.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// A folder of this process in RAM, removed again when the fuzzer exits normally.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* chosen = std::getenv("TERMIX_FUZZ_TMP"); // scripts/fuzz.sh cleans it up
        std::filesystem::path base = chosen != nullptr ? chosen : "/dev/shm";
        if (!std::filesystem::is_directory(base)) {
            base = std::filesystem::temp_directory_path();
        }
        m_path = base / ("termix-fuzz-ini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& Folder() {
    static const ScratchFolder folder;
    return folder.Path();
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Trimmed(const std::string& s) {
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    return first == std::string::npos ? std::string()
                                      : s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The program's own names, as a hand-edited file might spell them.
constexpr std::array<const char*, 6> kSections = {"LOGGER CONFIG", "logger config", "VIEW CONFIG",
                                                  "Logger Config", "ДРУГОЕ",        "другое"};
constexpr std::array<const char*, 6> kKeys = {"LOGGER NAME", "logger name", "TEMPLOWALARM",
                                              "SampleRate",  "ИМЯ",         "имя"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string section = kSections[input.Byte() % kSections.size()];
    const std::string key = kKeys[input.Byte() % kKeys.size()];
    const std::string value = input.Text();
    const auto file = input.Bytes(input.Left());

    const std::filesystem::path path = Folder() / "loggerconfig.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    IniFile ini(path);

    // Load, save, load.
    const SetupSettings loaded = LoadSetupSettings(ini);
    const std::string before = Contents(path);
    if (SaveSetupSettings(ini, loaded)) {
        // As with every private-profile file, blanks around a value do not survive.
        SetupSettings expected = loaded;
        for (std::string* text : {&expected.loggerName, &expected.rhHigh, &expected.rhLow,
                                  &expected.tempLow, &expected.tempHigh}) {
            *text = Trimmed(*text);
        }
        FUZZ_CHECK(LoadSetupSettings(ini) == expected);
    } else {
        FUZZ_CHECK(Contents(path) == before);
    }

    // One value written as the program writes it.
    const SetupSettings setupBefore = LoadSetupSettings(ini);
    const std::string beforeWrite = Contents(path);
    if (ini.WriteString(section, key, value)) {
        FUZZ_CHECK(ini.ReadString(section, key, "\x01") == Trimmed(value));
        const bool setupSection = ini.ReadString(kLoggerConfigSection, key, "\x01") ==
                                  ini.ReadString(section, key, "\x02");
        if (!setupSection) {
            FUZZ_CHECK(LoadSetupSettings(ini) == setupBefore);
        }
    } else {
        FUZZ_CHECK(Contents(path) == beforeWrite);
    }
    return 0;
}
