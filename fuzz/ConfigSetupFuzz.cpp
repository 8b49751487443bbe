// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration block from arbitrary bytes, and the setup's rules on arbitrary remembered
// values and edits: the codec is lossless, no rule overflows or reads out of bounds, and a block
// the rules let through carries what they checked.
#include "fuzz/FuzzInput.h"
#include "link/DownloadedRun.h"
#include "recording/LoggerConfig.h"
#include "setup/SetupRules.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds a clock reading from six input bytes, each kept in range by a modulus. Days stop at 28 so
// every month holds them, e.g. a byte of 200 gives day 1 + 200 % 28 = 5. Years run from 1990 to
// 2089.
CivilDateTime Now(FuzzInput& input) {
    CivilDateTime t;
    t.year = 1990 + input.Byte() % 100;
    t.month = 1 + input.Byte() % 12;
    t.day = 1 + input.Byte() % 28;
    t.hour = input.Byte() % 24;
    t.minute = input.Byte() % 60;
    t.second = input.Byte() % 60;
    return t;
}

// Takes exactly kConfigSize bytes; the caller has already checked that this many are there.
void CheckBlock(const std::uint8_t* bytes) {
    ConfigBytes raw{};
    std::memcpy(raw.data(), bytes, kConfigSize);
    LoggerConfig config = DecodeConfig(raw);
    // Decoding and then encoding must give back the same bytes, so no field of any block is lost
    // or altered by the codec.
    FUZZ_CHECK(EncodeConfig(config) == raw);

    (void)IsFahrenheit(config);
    (void)ClockStamp(config);
    (void)RecordingStart(config);
    // The name read from the block is written back only when SetLoggerName accepts it, and an
    // accepted name must then read back unchanged.
    const std::string name = LoggerName(config);
    LoggerConfig renamed = config;
    if (SetLoggerName(renamed, name)) {
        FUZZ_CHECK(LoggerName(renamed) == name);
    }

    // What a download does with the block before it is saved.
    if (!MoveStampToFirstSample(config)) {
        FUZZ_CHECK(!InvalidStampText(config).empty());
    }
    // Moving the stamp must leave the start delay as the raw block had it.
    FUZZ_CHECK(config.startDelaySec == DecodeConfig(raw).startDelaySec);
}

} // namespace

// Inputs shorter than one block are skipped. The first kConfigSize bytes feed the block check, and
// the rest drives the remembered values and the edits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kConfigSize) {
        return 0;
    }
    CheckBlock(data);
    FuzzInput input(data + kConfigSize, size - kConfigSize);

    // Remembered values as a hand-edited settings file may give them.
    SetupSettings settings;
    // Each text is a length byte followed by up to that many bytes. Each integer is four bytes,
    // high byte first, so negative and huge values reach the setup as well.
    settings.loggerName = input.Text();
    settings.tempLow = input.Text();
    settings.tempHigh = input.Text();
    settings.rhLow = input.Text();
    settings.rhHigh = input.Text();
    settings.ledAlarm = input.Int();
    settings.flashCycle = input.Int();
    settings.startMode = input.Int();
    settings.tempUnit = input.Int();
    settings.samplePoint = input.Int();
    settings.sampleRate = input.Int();
    const CivilDateTime now = Now(input);
    SetupState state = MakeSetupState(settings, now);

    // The user's edits.
    while (!input.Exhausted()) {
        // Every pass consumes at least this selector byte and the loop stops once the input is
        // exhausted, so it ends. Selector 9 falls to RestoreDefaults.
        switch (input.Byte() % 10) {
        case 0:
            // A rejected name must leave the block's name equal to the remembered one.
            if (!EditName(state, input.Text())) {
                FUZZ_CHECK(LoggerName(state.config) == state.settings.loggerName);
            }
            break;
        case 1:
            (void)EditLimit(state, LimitField::Low, input.Text());
            break;
        case 2:
            (void)EditLimit(state, LimitField::High, input.Text());
            break;
        case 3:
            (void)SwitchUnit(state, input.Int());
            break;
        case 4:
            SelectPeriod(state, input.Int());
            break;
        case 5:
            SelectPoints(state, input.Int());
            break;
        case 6:
            SelectStartMode(state, input.Int());
            break;
        case 7:
            SelectFlashCycle(state, input.Int());
            break;
        case 8:
            SetLedAlarm(state, input.Byte() % 2 != 0);
            break;
        default:
            RestoreDefaults(state);
            break;
        }
    }

    // The warning is taken first, and the block is completed whether or not there is one.
    const auto warning = ValidateForWrite(state);
    const LoggerConfig block = CompleteBlock(state, now);
    FUZZ_CHECK(DecodeConfig(EncodeConfig(block)) == block);
    // Only a setup without a warning must have ordered limits and a non-empty name that the block
    // carries.
    if (!warning) {
        FUZZ_CHECK(block.tempHighAlarm > block.tempLowAlarm);
        FUZZ_CHECK(!state.settings.loggerName.empty());
        FUZZ_CHECK(LoggerName(block) == state.settings.loggerName);
    }
    (void)SetupTimeText(now);
    (void)ConfirmationText(LastStartMode(block));
    return 0;
}
