// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/LoggerSetupDlg.h"

#include "link/SimulatedLogger.h"
#include "platform/CivilTime.h"
#include "setup/HeldValues.h"
#include "setup/MessageDlg.h"
#include "setup/SetupTables.h"
#include "support/FixedClock.h"
#include "support/ForwardingUsbLibrary.h"
#include "support/LinkFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Readable failures.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Test strings are written as UTF-8 literals; this turns them into QString so they compare
// directly with widget text.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Keystrokes of any character, one at a time (QTest's own only know ASCII).
void TypeKeys(QWidget* widget, const QString& keys) {
    for (const QChar ch : keys) {
        // Key_unknown with the character as the event text makes QLineEdit insert it through its
        // ordinary key handling, so validators and length limits judge each keystroke as they
        // would one from a keyboard.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Returns the file's bytes unchanged as a std::string, so comparisons check exact bytes, line
// endings included.
std::string Text(const std::filesystem::path& path) {
    const auto bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// Answers the question about recorded values as told, and remembers what it was asked.
class FakeHeldRunQuestion final : public HeldRunQuestion {
public:
    // Records the count it was asked about, runs the during hook while the question is open, then
    // returns the preset answer, which is Cancel unless a test sets another.
    HeldRunAnswer Ask(QWidget* /*parent*/, std::uint32_t values) override {
        asked.push_back(values);
        if (during)
            during();
        return answer;
    }
    HeldRunAnswer answer = HeldRunAnswer::Cancel;
    std::vector<std::uint32_t> asked;
    std::function<void()> during;
};

class SetupDialogTest : public ::testing::Test {
protected:
    // The logger starts with an image whose sample block holds zero values, so Install finds
    // nothing recorded and goes straight to the write unless a test rewrites the image.
    SetupDialogTest() { EXPECT_EQ(WriteLoggerImage(image, SampleBlock(0), {}), ""); }

    // The dialog as the command builds it: the probe runs now.
    CLoggerSetupDlg& Open() {
        // Assigning a new dialog destroys the previous one, so tests that call Open in a loop each
        // start from a fresh dialog that rereads the settings file and probes again.
        dialog = std::make_unique<CLoggerSetupDlg>(usb, boxes, clock, settings);
        // The question is set after construction because it is only consulted when Install finds
        // recorded values.
        dialog->SetHeldRunQuestion(question);
        return *dialog;
    }

    template <class Widget> Widget* Control(int id) const {
        // Controls are found by their "controlId" property, not by object name; a missing id is
        // recorded as a test failure that names the id, and null is returned.
        for (Widget* w : dialog->findChildren<Widget*>()) {
            if (w->property("controlId").toInt() == id)
                return w;
        }
        ADD_FAILURE() << "no control " << id;
        return nullptr;
    }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    QComboBox* Combo(int id) const { return Control<QComboBox>(id); }
    QAbstractButton* Button(int id) const { return Control<QAbstractButton>(id); }

    // Empties the field, then types the keys one by one.
    void Type(int id, const QString& keys) {
        QLineEdit* edit = Edit(id);
        // Clearing first makes the typed keys replace the old value instead of appending to it, so
        // each keystroke is judged from an empty start.
        edit->clear();
        TypeKeys(edit, keys);
    }

    // What reached the logger for the setup itself, after the look at what it holds (the start
    // of a data read, which the tests of recorded values follow in full).
    std::vector<std::vector<std::uint8_t>> Sent() const {
        // Writes is copied into a local vector, so dropping the leading look command leaves the
        // logger's record intact; only the first write is compared, so a record without the look
        // is returned whole.
        std::vector<std::vector<std::uint8_t>> writes = logger.Writes();
        if (!writes.empty() && writes.front() == std::vector<std::uint8_t>{0x00, 0x10, 0x01})
            writes.erase(writes.begin());
        return writes;
    }

    TempDir dir;
    std::filesystem::path image = dir / "logger.img";
    std::filesystem::path settings = dir / "loggerconfig.ini";
    SimulatedLogger logger{image};
    // Set by a test to watch each USB call as it happens; left empty, the forwarding lambda adds
    // nothing.
    std::function<void(ForwardingUsbLibrary::Call)> hook;
    // The lambda reads hook at call time, so a test can install it long after the fixture is
    // built.
    ForwardingUsbLibrary usb{logger, [this](ForwardingUsbLibrary::Call call) {
                                 if (hook)
                                     hook(call);
                             }};
    RecordingMessageBoxes boxes;
    FakeHeldRunQuestion question;
    FixedClock clock;
    // Declared last so it is destroyed first, while the USB library, message boxes, clock and
    // question it was given still exist.
    std::unique_ptr<CLoggerSetupDlg> dialog;
};

} // namespace

TEST_F(SetupDialogTest, ControlsTextsTabOrderAndNames) {
    CLoggerSetupDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), U("Подключение..."));
    EXPECT_EQ(dlg.property("dialogId").toInt(), 131);

    // Every control that takes focus, in Tab order, with its text.
    const std::vector<std::pair<int, const char*>> expected = {
        {2, "Отмена"},
        {1029, "Установить"},
        {1030, "По умолчанию"},
        {1015, ""},
        {1070, "Вкл. кнопкой"},
        {1071, "Вкл. без задержки"},
        {1013, ""},
        {1016, ""},
        {1014, ""},
        {1085, "10 секунд"},
        {1086, "20 секунд"},
        {1087, "30 секунд"},
        {1084, "Светодиодная индикация при выходе за установленные границы"},
        {1018, ""},
        {1019, ""},
        {1020, ""},
    };
    // Pairs of control id and button text, with empty text for non-buttons, gathered in focus
    // order.
    std::vector<std::pair<int, std::string>> chain;
    // The walk starts at Cancel and follows nextInFocusChain until it returns there, keeping only
    // widgets that carry a controlId and accept Tab focus, so labels and the dialog itself are
    // skipped.
    QWidget* w = Button(2);
    do {
        if (w->property("controlId").isValid() && (w->focusPolicy() & Qt::TabFocus)) {
            const auto* button = qobject_cast<QAbstractButton*>(w);
            chain.emplace_back(w->property("controlId").toInt(),
                               button ? button->text().toStdString() : "");
            // A name of its own or from its label, for screen readers.
            EXPECT_FALSE(w->accessibleName().isEmpty() && (!button || button->text().isEmpty()))
                << chain.back().first;
        }
        w = w->nextInFocusChain();
    } while (w != Button(2));
    std::vector<std::pair<int, std::string>> want;
    for (const auto& [id, text] : expected)
        want.emplace_back(id, text);
    EXPECT_EQ(chain, want);

    // Cancel, not Install, is the default button, so Enter in a field cancels rather than writing
    // to the logger, as EnterEscapeAndTheCloseBoxCancel checks.
    EXPECT_TRUE(Control<QPushButton>(2)->isDefault());
    EXPECT_FALSE(Control<QPushButton>(1029)->isDefault());
    // The name takes at most 15 characters and each limit 4, enough for "-40" or "158".
    EXPECT_EQ(Edit(1013)->maxLength(), 15);
    EXPECT_EQ(Edit(1018)->maxLength(), 4);
    EXPECT_EQ(Edit(1019)->maxLength(), 4);
    EXPECT_TRUE(Edit(1015)->isReadOnly());
    EXPECT_EQ(Control<QLabel>(1056)->text(), U("Температура:"));
    EXPECT_EQ(Control<QLabel>(1091)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(Edit(1018)->accessibleName(), U("Нижняя аварийная граница"));
    EXPECT_EQ(Edit(1013)->accessibleName(), U("Имя логгера"));

    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        labels << label->text();
    for (const char* text :
         {"Текущее время:", "Имя логгера:", "Максимум 15 символов", "Количество точек регистрации:",
          "Период регистрации:", "Цикл светодиодной индикации:", "Нижняя аварийная граница",
          "Верхняя аварийная граница", "Ед-цы изм-я:"})
        EXPECT_TRUE(labels.contains(U(text))) << text;

    QStringList periods, points, units;
    for (int i = 0; i < Combo(1014)->count(); ++i)
        periods << Combo(1014)->itemText(i);
    for (int i = 0; i < Combo(1016)->count(); ++i)
        points << Combo(1016)->itemText(i);
    for (int i = 0; i < Combo(1020)->count(); ++i)
        units << Combo(1020)->itemText(i);
    // Periods are checked only by count and ends; the 13 point counts are checked in full, and
    // index 3 (1000) is what SAMPLEPOINT=3 selects in the install test.
    EXPECT_EQ(periods.size(), 14);
    EXPECT_EQ(periods.front(), U("2 секунды"));
    EXPECT_EQ(periods.back(), U("24 часа"));
    EXPECT_EQ(points.join(' '),
              QStringLiteral("50 100 500 1000 2000 4000 6000 8000 10000 12000 14000 16000 32000"));
    EXPECT_EQ(units, QStringList({U("°C"), U("°F")}));
}

// The clock is shown, not typed into: it has the window's colour where the fields one types
// into are white, and the keyboard and screen readers still reach it.
TEST_F(SetupDialogTest, TheClockLooksReadOnlyAndStaysReachable) {
    Open();
    QLineEdit* clock = Edit(1015);
    QLineEdit* name = Edit(1013);
    const QColor window = clock->palette().color(QPalette::Window);
    // Base is the fill behind the text; matching Window makes the read-only clock look like the
    // dialog background while the name field keeps a different fill.
    EXPECT_EQ(clock->palette().color(QPalette::Base), window);
    EXPECT_NE(name->palette().color(QPalette::Base), window);
    // As drawn: the empty right end of the field, inside its frame.
    const QImage drawn = clock->grab().toImage();
    // Five pixels in from the right at mid-height lies past any text yet inside the frame, so it
    // shows the fill colour as actually painted.
    EXPECT_EQ(drawn.pixelColor(drawn.width() - 5, drawn.height() / 2).rgb(), window.rgb());
    EXPECT_TRUE(clock->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(clock->accessibleName().isEmpty());
}

TEST_F(SetupDialogTest, NoSettingsFileShowsTheDefaultsAndTheClock) {
    CLoggerSetupDlg& dlg = Open();
    // Without a settings file the defaults are period index 2, 50 points, °C, start by button, the
    // 10-second LED cycle, LED alarm off and an empty status line.
    EXPECT_EQ(Edit(1015)->text(), QStringLiteral("09-12-2014 20:15:03"));
    EXPECT_EQ(Edit(1013)->text(), U("Имя логгера"));
    EXPECT_EQ(Edit(1018)->text(), QStringLiteral("0"));
    EXPECT_EQ(Edit(1019)->text(), QStringLiteral("40"));
    EXPECT_EQ(Combo(1014)->currentIndex(), 2);
    EXPECT_EQ(Combo(1016)->currentIndex(), 0);
    EXPECT_EQ(Combo(1020)->currentIndex(), 0);
    EXPECT_TRUE(Button(1070)->isChecked());
    EXPECT_TRUE(Button(1085)->isChecked());
    EXPECT_FALSE(Button(1084)->isChecked());
    EXPECT_EQ(Control<QLabel>(1091)->text(), QString());

    clock.now = {2014, 12, 31, 23, 59, 59};
    // OnTimer both reformats the clock from clock.now and sets the caption from the probe result
    // taken at construction.
    dlg.OnTimer();
    EXPECT_EQ(Edit(1015)->text(), QStringLiteral("31-12-2014 23:59:59"));
    EXPECT_EQ(dlg.windowTitle(), U("Логгер подключен"));

    // The caption tells what the probe found, not what is plugged in now.
    logger.SetAttached(false);
    dlg.OnTimer();
    EXPECT_EQ(dlg.windowTitle(), U("Логгер подключен"));
    // Only a fresh dialog, whose probe runs while the logger is detached, reports no connection.
    dialog.reset();
    Open().OnTimer();
    EXPECT_EQ(dialog->windowTitle(), U("Подключение отсутствует"));
}

TEST_F(SetupDialogTest, HandEditedSettingsLeaveListsAndGroupsWithoutSelection) {
    // Out-of-range indices (SAMPLEPOINT=99, STARTMODE=5) leave the combo at -1 and both start
    // radios unchecked instead of falling back to defaults; FLASHCYCLE=1 selects 20 seconds,
    // TEMPUNIT=1 selects °F, and LEDALARMBOOL=3 still checks the LED box.
    WriteAll(settings, "[LOGGER CONFIG]\r\nSAMPLEPOINT=99\r\nSTARTMODE=5\r\nFLASHCYCLE=1\r\n"
                       "TEMPUNIT=1\r\nTEMPHIGHALARM=150\r\nLEDALARMBOOL=3\r\n");
    Open();
    EXPECT_EQ(Combo(1016)->currentIndex(), -1);
    EXPECT_FALSE(Button(1070)->isChecked());
    EXPECT_FALSE(Button(1071)->isChecked());
    EXPECT_TRUE(Button(1086)->isChecked());
    EXPECT_EQ(Combo(1020)->currentIndex(), 1);
    EXPECT_EQ(Edit(1019)->text(), QStringLiteral("150"));
    EXPECT_TRUE(Button(1084)->isChecked());
    // One click clears the box that 3 had checked, and the state then holds 0.
    Button(1084)->click();
    EXPECT_EQ(dialog->State().settings.ledAlarm, 0);
    // The second start radio stores startMode 2 in the config, although the settings file records
    // it as index 1, as the install test shows.
    Button(1071)->click();
    EXPECT_TRUE(Button(1071)->isChecked());
    EXPECT_EQ(dialog->State().config.startMode, 2);
}

// Keys typed into a limit, one keystroke at a time: the field afterwards and the warnings shown.
TEST_F(SetupDialogTest, LimitKeystrokes) {
    struct Case {
        int unit;
        int field;
        const char* keys;
        const char* text;
        std::vector<std::string> warnings;
    };
    // Each key is judged as typed: "100" in the lower field passes "1" and "10", then 100 leaves
    // the Celsius range, one warning appears and the field returns to 0; "71" in the upper field
    // returns to 40 the same way. A minus is taken only first ("4-" keeps "4"), a lone "-" stays,
    // letters drop silently ("2a5" gives "25"), and in °F the upper limit allows 158 but not 159.
    const Case cases[] = {
        {0, 1018, "100", "0", {kCelsiusRangeText}},
        {0, 1018, "-40", "-40", {}},
        {0, 1018, "-41", "0", {kCelsiusRangeText}},
        {0, 1018, "4-", "4", {}},
        {0, 1018, "-", "-", {}},
        {0, 1019, "71", "40", {kCelsiusRangeText}},
        {1, 1019, "158", "158", {}},
        {1, 1019, "159", "40", {kFahrenheitRangeText}},
        {0, 1019, "2a5", "25", {}},
    };
    for (const Case& c : cases) {
        Open();
        // The unit is chosen before the warnings are cleared, so a warning raised by the unit
        // switch is not counted against the keystrokes.
        Combo(1020)->setCurrentIndex(c.unit);
        boxes.shown.clear();
        Type(c.field, U(c.keys));
        EXPECT_EQ(Edit(c.field)->text().toStdString(), c.text) << c.keys;
        EXPECT_EQ(boxes.Texts(), c.warnings) << c.keys;
        for (const auto& shown : boxes.shown)
            EXPECT_EQ(shown.icon, MessageIcon::Warning);
        const SetupState& s = dialog->State();
        const float alarm = c.field == 1018 ? s.config.tempLowAlarm : s.config.tempHighAlarm;
        // The state follows the field: after the last keystroke the alarm equals the integer the
        // field shows.
        EXPECT_EQ(alarm, static_cast<float>(IntegerValue(c.text))) << c.keys;
    }
}

TEST_F(SetupDialogTest, SwitchingFahrenheitToCelsiusResetsTheUpperLimitOnly) {
    Open();
    // 100 lies inside the Fahrenheit range, so typing it raises no warning.
    Combo(1020)->setCurrentIndex(1);
    Type(1019, QStringLiteral("100"));
    EXPECT_TRUE(boxes.shown.empty());
    // Back in Celsius 100 is out of range: one warning, the upper limit returns to 40, and the
    // lower limit 0, still valid, is left as it was.
    Combo(1020)->setCurrentIndex(0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kCelsiusRangeText});
    EXPECT_EQ(Edit(1019)->text(), QStringLiteral("40"));
    EXPECT_EQ(Edit(1018)->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->State().config.tempUnit, 0);
}

TEST_F(SetupDialogTest, NameRefusesWhatTheLoggerCannotHold) {
    Open();
    // Cyrillic letters and the numero sign are accepted; the snowman that follows is refused as a
    // keystroke.
    Type(1013, U("Склад №1"));
    EXPECT_EQ(Edit(1013)->text(), U("Склад №1"));
    TypeKeys(Edit(1013), U("☃"));
    EXPECT_EQ(Edit(1013)->text(), U("Склад №1"));
    // The pasted text mixes a tab and an escape character with a plain X; the whole paste is
    // refused, X included.
    QApplication::clipboard()->setText(QStringLiteral("\tX\x1b"));
    Edit(1013)->paste();
    EXPECT_EQ(Edit(1013)->text(), U("Склад №1"));
    // Sixteen letters are typed, the 15-character limit drops the last, and the config's name
    // matches what is shown.
    Type(1013, U("АБВГДЕЖЗИЙКЛМНОП"));
    EXPECT_EQ(Edit(1013)->text(), U("АБВГДЕЖЗИЙКЛМНО"));
    EXPECT_EQ(LoggerName(dialog->State().config), "АБВГДЕЖЗИЙКЛМНО");
}

TEST_F(SetupDialogTest, RefusedInstallSendsNothing) {
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* warning;
    };
    // Each case fails validation: an empty field gives kFieldsEmptyText, and equal limits give
    // kUpperNotAboveLowerText because the upper limit must be strictly above the lower.
    const Case cases[] = {
        {"empty upper", [this] { Edit(1019)->clear(); }, kFieldsEmptyText},
        {"20 and 20",
         [this] {
             Type(1018, QStringLiteral("20"));
             Type(1019, QStringLiteral("20"));
         },
         kUpperNotAboveLowerText},
        {"empty name", [this] { Edit(1013)->clear(); }, kFieldsEmptyText},
    };
    for (const Case& c : cases) {
        Open();
        c.edit();
        boxes.shown.clear();
        // Clearing the record after the probe means any call seen later was caused by the click.
        logger.ClearRecord();
        Button(1029)->click();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.warning}) << c.what;
        EXPECT_TRUE(logger.Calls().empty()) << c.what;
        // A refused install leaves the dialog open, its result still Rejected, with Install
        // enabled for another try.
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << c.what;
        EXPECT_TRUE(Button(1029)->isEnabled()) << c.what;
    }
    // One degree apart is enough: 20 and 21 are accepted and the dialog closes.
    Open();
    Type(1018, QStringLiteral("20"));
    Type(1019, QStringLiteral("21"));
    Button(1029)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SetupDialogTest, InstallSendsTheBlockThenRemembersTheValues) {
    Open();
    Type(1013, U("Склад 2"));
    Combo(1014)->setCurrentIndex(8); // 1 час
    Combo(1016)->setCurrentIndex(3); // 1000
    Button(1087)->click();           // 30 секунд
    Button(1084)->click();           // LED on
    Button(1071)->click();           // at once
    Type(1018, QStringLiteral("-5"));
    Type(1019, QStringLiteral("12"));
    clock.now = {2015, 1, 2, 3, 4, 5}; // the stamp is taken when the block is sent
    logger.ClearRecord();
    Button(1029)->click();

    // The block the logger should receive is rebuilt field by field: period index 8 is 3600
    // seconds, point index 3 is 1000, the LED choices are expected as ledConfig 0xFE, the second
    // start radio gives startMode 2, and the RH limits are fixed at 35 and 75.
    LoggerConfig expected;
    expected.headMark = 206;
    expected.samplePoints = 1000;
    expected.recordedCount = 0;
    expected.periodSec = 3600;
    SetClockStamp(expected, clock.now);
    expected.tempLowAlarm = -5;
    expected.tempHighAlarm = 12;
    expected.tempUnit = 0;
    expected.ledConfig = 0xFE;
    ASSERT_TRUE(SetLoggerName(expected, "Склад 2"));
    expected.startMode = 2;
    expected.rhLowAlarm = 35;
    expected.rhHighAlarm = 75;
    expected.startDelaySec = 206;
    const ConfigBytes block = EncodeConfig(expected);
    // With the look stripped exactly two writes remain: a three-byte command, then the encoded
    // configuration, whose byte 34 carries ledConfig.
    ASSERT_EQ(Sent().size(), 2U);
    EXPECT_EQ(Sent()[0], (std::vector<std::uint8_t>{0x01, 0x40, 0x00}));
    EXPECT_EQ(Sent()[1], std::vector<std::uint8_t>(block.begin(), block.end()));
    EXPECT_EQ(Sent()[1][34], 0xFE);
    // The device is closed again once the write is done.
    EXPECT_FALSE(logger.IsOpen());

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->WrittenStartMode(), 2);
    EXPECT_TRUE(boxes.shown.empty());
    // The settings file stores list positions, not values: SAMPLERATE=8 and SAMPLEPOINT=3 are
    // combo indices, FLASHCYCLE=2 is the third cycle button, STARTMODE=1 is the second radio
    // although the logger got startMode 2, and LEDALARMBOOL is 1 or 0; keys come in this fixed
    // order with CRLF endings.
    EXPECT_EQ(Text(settings), "[LOGGER CONFIG]\r\n"
                              "LOGGER NAME=\xD1\xEA\xEB\xE0\xE4 2\r\n"
                              "RHHIGHALARM=75\r\n"
                              "RHLOWALARM=35\r\n"
                              "TEMPLOWALARM=-5\r\n"
                              "TEMPHIGHALARM=12\r\n"
                              "LEDALARMBOOL=1\r\n"
                              "FLASHCYCLE=2\r\n"
                              "STARTMODE=1\r\n"
                              "TEMPUNIT=0\r\n"
                              "SAMPLEPOINT=3\r\n"
                              "SAMPLERATE=8\r\n");

    // The next run of the command offers what was written.
    Open();
    // Open rereads the file, so the indices written above select the same choices again.
    EXPECT_EQ(Edit(1013)->text(), U("Склад 2"));
    EXPECT_EQ(Combo(1014)->currentIndex(), 8);
    EXPECT_TRUE(Button(1087)->isChecked());
}

TEST_F(SetupDialogTest, ASettingsFileThatCannotBeWrittenIsReportedAfterTheWrite) {
    // A directory at the settings path makes writing the file fail.
    std::filesystem::create_directory(settings);
    Open();
    // The logger is configured first and the dialog still accepts; only a message box reports that
    // the settings were not saved.
    Button(1029)->click();
    EXPECT_EQ(Sent().size(), 2U);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{SettingsNotSavedText(settings.string())});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SetupDialogTest, FailedExchangeShowsTheStatusAndLeavesTheFileAlone) {
    const std::string before = "[LOGGER CONFIG]\r\nLOGGER NAME=old\r\n";
    struct Case {
        const char* what;
        std::function<void(SimulatedLogger&)> fault;
        const char* status;
        std::vector<std::string> linkBoxes;
    };
    // A detached logger gives the no-connection status with no box, a missing acknowledgement
    // gives the write-failed status plus the link layer's box, and an open without a handle gives
    // no-connection plus its box.
    const Case cases[] = {
        {"no logger", [](SimulatedLogger& l) { l.SetAttached(false); }, kSetupNoConnectionText, {}},
        {"silent logger",
         [](SimulatedLogger& l) { l.SetAcknowledgement({}); },
         kSetupWriteFailedText,
         {kTextWriteFailed}},
        {"no handle",
         [](SimulatedLogger& l) { l.SetOpenGivesNoHandle(true); },
         kSetupNoConnectionText,
         {kTextNoHandle}},
    };
    // Faults persist on the shared logger, so each case restores attachment, the {0xFF}
    // acknowledgement and a normal open before the dialog is built.
    for (const Case& c : cases) {
        WriteAll(settings, before);
        logger.SetAttached(true);
        logger.SetAcknowledgement({0xFF});
        logger.SetOpenGivesNoHandle(false);
        CLoggerSetupDlg& dlg = Open();
        // The fault comes after Open, so the probe at construction still succeeds and only the
        // install exchange meets it.
        c.fault(logger);
        // This edit is a change that must not reach the settings file when the exchange fails.
        Type(1018, QStringLiteral("3"));
        Button(1029)->click();
        EXPECT_EQ(Control<QLabel>(1091)->text(), U(c.status)) << c.what;
        EXPECT_EQ(boxes.Texts(), c.linkBoxes) << c.what;
        EXPECT_TRUE(Button(1029)->isEnabled()) << c.what;
        EXPECT_FALSE(dlg.IsWriting()) << c.what;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.what;
        EXPECT_FALSE(logger.IsOpen()) << c.what;
        // A failed exchange leaves the settings file byte for byte as it was.
        EXPECT_EQ(Text(settings), before) << c.what;
        // The next edit clears the status line; the clock does not.
        dlg.OnTimer();
        EXPECT_EQ(Control<QLabel>(1091)->text(), U(c.status)) << c.what;
        Type(1018, QStringLiteral("4"));
        EXPECT_EQ(Control<QLabel>(1091)->text(), QString()) << c.what;
        boxes.shown.clear();
    }
}

TEST_F(SetupDialogTest, EnterEscapeAndTheCloseBoxCancel) {
    // Return in the name field presses Cancel as the default button; Escape and close reject the
    // dialog.
    const std::vector<std::function<void(CLoggerSetupDlg&)>> ways = {
        [this](CLoggerSetupDlg&) { QTest::keyClick(Edit(1013), Qt::Key_Return); },
        [this](CLoggerSetupDlg&) { QTest::keyClick(Edit(1018), Qt::Key_Escape); },
        [](CLoggerSetupDlg& dlg) { dlg.close(); },
    };
    for (const auto& end : ways) {
        CLoggerSetupDlg& dlg = Open();
        // Shown so that isVisible can tell whether the dialog really closed.
        dlg.show();
        Type(1013, U("Другое"));
        logger.ClearRecord();
        end(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_TRUE(logger.Calls().empty());
        // No settings file existed before, and cancelling creates none.
        EXPECT_FALSE(std::filesystem::exists(settings));
    }
}

TEST_F(SetupDialogTest, DefaultsChangeOnlyTheDialog) {
    WriteAll(settings, "[LOGGER CONFIG]\r\nLOGGER NAME=abc\r\nSAMPLERATE=9\r\nTEMPUNIT=1\r\n");
    CLoggerSetupDlg& dlg = Open();
    Button(1071)->click();
    Type(1018, QStringLiteral("-9"));
    // Detaching the logger makes Install fail, so the status line holds text for Defaults to
    // clear.
    logger.SetAttached(false);
    Button(1029)->click();
    ASSERT_FALSE(Control<QLabel>(1091)->text().isEmpty());
    // Defaults resets every control and the state, where period index 2 is 10 seconds, and clears
    // the status, but leaves the clock and the settings file as they were.
    Button(1030)->click();
    EXPECT_EQ(Edit(1013)->text(), U("Имя логгера"));
    EXPECT_EQ(Edit(1018)->text(), QStringLiteral("0"));
    EXPECT_EQ(Combo(1014)->currentIndex(), 2);
    EXPECT_EQ(Combo(1020)->currentIndex(), 0);
    EXPECT_TRUE(Button(1070)->isChecked());
    EXPECT_EQ(Control<QLabel>(1091)->text(), QString());
    EXPECT_EQ(dlg.State().config.periodSec, 10U);
    EXPECT_EQ(Edit(1015)->text(), QStringLiteral("09-12-2014 20:15:03"));
    EXPECT_EQ(Text(settings),
              "[LOGGER CONFIG]\r\nLOGGER NAME=abc\r\nSAMPLERATE=9\r\nTEMPUNIT=1\r\n");
}

// The USB library may wait for its calls in an event loop that lets timers through: the clock
// keeps going, but nothing may reach the link or end the dialog until the exchange is over.
TEST_F(SetupDialogTest, DuringTheExchangeTheClockRunsAndNothingElseGetsIn) {
    CLoggerSetupDlg& dlg = Open();
    dlg.show();
    int opensDuringExchange = 0;
    bool checked = false;
    // The hook runs inside each USB call; it ignores calls made outside the writing phase and
    // counts every Open made during it.
    hook = [&](ForwardingUsbLibrary::Call call) {
        if (!dlg.IsWriting())
            return;
        if (call == ForwardingUsbLibrary::Call::Open)
            ++opensDuringExchange;
        // Past the look at what the logger holds: the configuration is on its way.
        if (call != ForwardingUsbLibrary::Call::Read || checked || Sent().size() != 2)
            return;
        // The check runs once, at the first Read after both setup writes went out, while the
        // library is still inside the exchange.
        checked = true;
        EXPECT_FALSE(Button(1029)->isEnabled());
        clock.now = AddSeconds(clock.now, 1);
        dlg.OnTimer();
        // Running pending non-input events reproduces a library that waits in an event loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The clock field advanced by one second, but the caption keeps its opening text while
        // writing.
        EXPECT_EQ(Edit(1015)->text(), QStringLiteral("09-12-2014 20:15:04"));
        EXPECT_EQ(dlg.windowTitle(), U("Подключение..."));
        // Install, Escape, close and reject are all tried mid-exchange; none may close the dialog
        // or send anything more.
        dlg.OnSet();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        dlg.close();
        dlg.reject();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Sent().size(), 2U);
    };
    logger.ClearRecord();
    Button(1029)->click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(opensDuringExchange, 2); // the look at what it holds, then the write
    EXPECT_EQ(Sent().size(), 2U);
    // Once the exchange ends the dialog accepts, closes and saves the settings as usual.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(std::filesystem::exists(settings));
}

// A setup erases what the logger recorded: with values in its memory "Установить" asks first,
// and only "Стереть" or a download that was saved lets the write go on.
TEST_F(SetupDialogTest, RecordedValuesAreErasedOnlyWhenTheUserSaysSo) {
    // 8640 bytes of pattern make 4320 two-byte values, the count the question must name.
    const auto bytes = PatternData(8640);
    ASSERT_EQ(WriteLoggerImage(image, SampleBlock(4320), bytes), "");
    // The image as it stands with values, kept to prove that the cases which stop leave it
    // untouched.
    const auto held = ReadAll(image);
    const std::vector<std::uint8_t> look{0x00, 0x10, 0x01};
    struct Case {
        const char* what;
        HeldRunAnswer answer;
        std::optional<bool> saved; // what the download first ends with; none: never called
        bool written;
        const char* status;
    };
    // Cancel asks and stops; DownloadFirst whose download reports not saved stops with
    // kHeldValuesNotSavedText on the status line; Erase goes on to the write without calling the
    // download.
    const Case cases[] = {
        {"cancel", HeldRunAnswer::Cancel, std::nullopt, false, ""},
        {"download not saved", HeldRunAnswer::DownloadFirst, false, false, kHeldValuesNotSavedText},
        {"erase", HeldRunAnswer::Erase, std::nullopt, true, ""},
    };
    for (const Case& c : cases) {
        // The image is rebuilt each case because the erase case replaces it with a bare
        // configuration.
        ASSERT_EQ(WriteLoggerImage(image, SampleBlock(4320), bytes), "");
        std::filesystem::remove(settings);
        CLoggerSetupDlg& dlg = Open();
        int downloads = 0;
        dlg.SetDownloadFirst([&] {
            ++downloads;
            // The callback reports c.saved; value_or only matters for cases where it is never
            // called.
            return c.saved.value_or(false);
        });
        question.asked.clear();
        question.answer = c.answer;
        question.during = [&] {
            // The device is free while the user thinks, and the dialog cannot end under it.
            EXPECT_FALSE(logger.IsOpen()) << c.what;
            EXPECT_TRUE(dlg.IsWriting()) << c.what;
        };
        logger.ClearRecord();
        Button(1029)->click();
        EXPECT_EQ(question.asked, std::vector<std::uint32_t>{4320}) << c.what;
        EXPECT_EQ(downloads, c.saved ? 1 : 0) << c.what;
        // In every case the first thing sent is the look at what the logger holds.
        EXPECT_EQ(logger.Writes().front(), look) << c.what;
        EXPECT_FALSE(logger.IsOpen()) << c.what;
        EXPECT_FALSE(dlg.IsWriting()) << c.what;
        EXPECT_TRUE(boxes.shown.empty()) << c.what;
        if (c.written) {
            // After the write the image holds only the configuration, so the recorded values are
            // gone.
            EXPECT_EQ(ReadAll(image).size(), kConfigSize) << c.what;
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.what;
            EXPECT_TRUE(std::filesystem::exists(settings)) << c.what;
        } else {
            EXPECT_EQ(ReadAll(image), held) << c.what;
            // Only the look was sent; no setup command followed it.
            EXPECT_EQ(logger.Writes().size(), 1U) << c.what;
            EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.what;
            EXPECT_TRUE(Button(1029)->isEnabled()) << c.what;
            EXPECT_EQ(Control<QLabel>(1091)->text(), U(c.status)) << c.what;
            EXPECT_FALSE(std::filesystem::exists(settings)) << c.what;
        }
    }
}

TEST_F(SetupDialogTest, DownloadFirstDownloadsTheRunThenConfigures) {
    const auto bytes = PatternData(8640);
    ASSERT_EQ(WriteLoggerImage(image, SampleBlock(4320), bytes), "");
    CLoggerSetupDlg& dlg = Open();
    std::vector<std::int16_t> downloaded;
    dlg.SetDownloadFirst([&] {
        // What a download dialog does: the whole run, from the logger as it was left.
        SimulatedLogger other{image};
        FakePause pause;
        FakeProgressWindow progress;
        LoggerExchange exchange(other, pause, progress);
        const DownloadResult run = exchange.DownloadRun();
        EXPECT_TRUE(run.Ok());
        downloaded = run.run.samples;
        // Reporting success lets the dialog go on to the write, which leaves only the
        // configuration in the image.
        return run.Ok();
    });
    question.answer = HeldRunAnswer::DownloadFirst;
    Button(1029)->click();
    EXPECT_EQ(downloaded.size(), 4320U);
    EXPECT_EQ(ReadAll(image).size(), kConfigSize);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SetupDialogTest, AnEmptyLoggerIsConfiguredWithoutTheQuestion) {
    CLoggerSetupDlg& dlg = Open();
    logger.ClearRecord();
    Button(1029)->click();
    EXPECT_TRUE(question.asked.empty());
    // Three writes, the look and the two setup writes, with no question because the logger holds
    // nothing.
    EXPECT_EQ(logger.Writes().size(), 3U);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// The real question: Enter and Esc cancel, the buttons say what they do.
TEST(HeldRunQuestionTest, EnterAndEscapeCancelAndEachButtonAnswers) {
    struct Case {
        const char* what;
        std::function<void(QMessageBox&)> user;
        HeldRunAnswer answer;
    };
    // Builds an action that clicks whichever button carries the given text, using the same
    // constants the question uses.
    const auto click = [](const char* text) {
        return [text](QMessageBox& box) {
            for (QAbstractButton* b : box.buttons()) {
                if (b->text() == U(text))
                    b->click();
            }
        };
    };
    const Case cases[] = {
        {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
         HeldRunAnswer::Cancel},
        {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
         HeldRunAnswer::Cancel},
        {"download", click(kHeldValuesDownloadButton), HeldRunAnswer::DownloadFirst},
        {"erase", click(kHeldValuesEraseButton), HeldRunAnswer::Erase},
        {"cancel", click(kHeldValuesCancelButton), HeldRunAnswer::Cancel},
    };
    for (const Case& c : cases) {
        QString text;
        QStringList buttons;
        // A zero-delay timer fires once the box's own modal loop has started, so the box is found
        // as the active modal widget and driven from inside.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << c.what;
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            // Cancel is the default button, which is why Enter cancels.
            EXPECT_EQ(box->defaultButton()->text(), U(kHeldValuesCancelButton)) << c.what;
            c.user(*box);
        });
        QtHeldRunQuestion question;
        EXPECT_EQ(question.Ask(nullptr, 4320), c.answer) << c.what;
        EXPECT_EQ(text, QString::fromStdString(HeldValuesQuestion(4320))) << c.what;
        // Exactly three buttons: download, erase and cancel.
        EXPECT_EQ(buttons.size(), 3) << c.what;
    }
}

TEST(MessageDlgTest, NamesTheStartMode) {
    // Start mode 1 tells the user to press the logger's button; the other modes shown here, 2 and
    // 0, say recording has begun.
    const std::pair<int, const char*> cases[] = {
        {1, "Запись начнется после нажатия кнопки на корпусе регистратора."},
        {2, "Регистрация начата..."},
        {0, "Регистрация начата..."},
    };
    for (const auto& [mode, text] : cases) {
        CMessageDlg dlg(mode);
        EXPECT_EQ(dlg.windowTitle(), U("Сообщение"));
        EXPECT_EQ(dlg.Message(), U(text));
        QLabel* label = nullptr;
        QPushButton* ok = nullptr;
        // The label and OK button are found by controlId, as in the setup dialog.
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->property("controlId").toInt() == 1092)
                label = l;
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->property("controlId").toInt() == 1)
                ok = b;
        ASSERT_NE(label, nullptr);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(label->text(), U(text));
        EXPECT_TRUE(ok->isDefault());
        // Clicking OK accepts the dialog.
        ok->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}
