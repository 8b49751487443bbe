// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/LoggerSetupDlg.h"

#include "platform/CivilTime.h"
#include "platform/Cp1251.h"
#include "platform/MessageBoxes.h"
#include "setup/HeldValues.h"
#include "setup/SetupPersistence.h"
#include "setup/SetupTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <utility>

namespace {

// Both overloads read their bytes as UTF-8, so the Cyrillic literals here show correctly.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString U(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Stores a numeric id in the controlId property and hands the widget back, so creating and tagging
// fit in one expression.
template <class Widget> Widget* Tag(Widget* widget, int id) {
    widget->setProperty("controlId", id);
    return widget;
}

// The label names the control for the keyboard and for screen readers alike.
QLabel* LabelFor(QWidget* control, const char* text, QWidget* parent) {
    auto* label = new QLabel(U(text), parent);
    label->setBuddy(control);
    // The accessible name is the label's text without its trailing colon: "Имя логгера:" gives
    // "Имя логгера".
    QString name = label->text();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    control->setAccessibleName(name);
    return label;
}

// The logger keeps its name in Windows-1251: a character it cannot hold, or a control
// character, is refused as it is typed or pasted.
class Cp1251Validator final : public QValidator {
public:
    using QValidator::QValidator;
    // Checks the whole text, not just the new characters. Invalid makes the edit refuse the change
    // entirely, so the field keeps its previous text; Intermediate is never returned.
    State validate(QString& input, int& /*pos*/) const override {
        const std::string utf8 = input.toStdString();
        return cp1251::FromUtf8(utf8) && !HasControlCharacter(utf8) ? Acceptable : Invalid;
    }
};

// Setting only a changed text keeps the cursor and selection of a field being typed in, and emits
// no textChanged.
void ShowText(QLineEdit* edit, const std::string& text) {
    const QString shown = U(text);
    if (edit->text() != shown)
        edit->setText(shown);
}

// A remembered index outside the list leaves it without a selection.
void ShowChoice(QComboBox* combo, int index) {
    // For example, index 5 in a two-item combo sets -1. Changing the index emits
    // currentIndexChanged, which the handlers ignore during Refresh.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void ShowChoice(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while all buttons are cleared and restored afterwards.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// A read-only field on the window's own colour, so that it does not offer itself for typing
// as the white fields do. It keeps its focus and its accessible name.
void ShowAsReadOnly(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Base is the field's background. Taking the Window brush in all three colour groups keeps
        // the look when the dialog is inactive too.
        palette.setBrush(group, QPalette::Base, palette.brush(group, QPalette::Window));
    }
    edit->setPalette(palette);
}

} // namespace

// Settings are loaded from the file and turned into state with the current time before any widget
// exists. Controls are built before Refresh writes into them and connected only after it, so the
// first fill triggers no handler. The timer is started by showEvent, not here.
CLoggerSetupDlg::CLoggerSetupDlg(UsbLibrary& usb, MessageBoxes& boxes, const Clock& clock,
                                 std::filesystem::path settingsFile, QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_clock(clock), m_link(usb, boxes, m_pause, m_progress),
      m_ini(std::move(settingsFile)),
      m_state(MakeSetupState(LoadSetupSettings(m_ini), clock.Now())),
      m_strTime(SetupTimeText(ClockStamp(m_state.config))) {
    setProperty("dialogId", kLoggerSetupDialogId);
    setWindowTitle(U(kSetupConnectingCaption));
    BuildControls();
    Refresh();
    ConnectControls();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CLoggerSetupDlg::OnTimer);
}

CLoggerSetupDlg::~CLoggerSetupDlg() = default;

void CLoggerSetupDlg::BuildControls() {
    // Created in the order of the dialog's template, which is also its Tab order.
    m_btnCancel = Tag(new QPushButton(U("Отмена"), this), 2);
    // The default button answers Enter, so Enter cancels rather than writes.
    m_btnCancel->setDefault(true);
    m_btnSet = Tag(new QPushButton(U("Установить"), this), 1029);
    m_btnDefaults = Tag(new QPushButton(U("По умолчанию"), this), 1030);

    auto* main = new QGroupBox(U("Основные настройки"), this);
    m_editTime = Tag(new QLineEdit(main), 1015);
    // Read-only rather than disabled, so the keyboard and screen readers still reach it.
    ShowAsReadOnly(m_editTime);
    auto* timeLabel = LabelFor(m_editTime, "Текущее время:", main);
    auto* byButton = Tag(new QRadioButton(U("Вкл. кнопкой"), main), 1070);
    auto* atOnce = Tag(new QRadioButton(U("Вкл. без задержки"), main), 1071);
    m_editName = Tag(new QLineEdit(main), 1013);
    // Fifteen characters, as SetLoggerName allows; the validator further limits which characters.
    m_editName->setMaxLength(15);
    m_editName->setValidator(new Cp1251Validator(m_editName));
    auto* nameLabel = LabelFor(m_editName, "Имя логгера:", main);
    auto* nameHint = new QLabel(U("Максимум 15 символов"), main);
    m_comboPoints = Tag(new QComboBox(main), 1016);
    for (std::uint32_t points : kPointChoices)
        m_comboPoints->addItem(QString::number(points));
    auto* pointsLabel = LabelFor(m_comboPoints, "Количество точек регистрации:", main);
    m_comboPeriod = Tag(new QComboBox(main), 1014);
    for (const PeriodChoice& period : kPeriodChoices)
        m_comboPeriod->addItem(U(period.text));
    auto* periodLabel = LabelFor(m_comboPeriod, "Период регистрации:", main);
    auto* flashLabel = new QLabel(U("Цикл светодиодной индикации:"), main);
    auto* flash10 = Tag(new QRadioButton(U("10 секунд"), main), 1085);
    auto* flash20 = Tag(new QRadioButton(U("20 секунд"), main), 1086);
    auto* flash30 = Tag(new QRadioButton(U("30 секунд"), main), 1087);
    // The label names three radios, so its buddy is the first.
    flashLabel->setBuddy(flash10);

    auto* alarms = new QGroupBox(U("Настройки аварий"), this);
    m_checkLed =
        Tag(new QCheckBox(U("Светодиодная индикация при выходе за установленные границы"), alarms),
            1084);
    auto* temperatureLabel = Tag(new QLabel(U("Температура:"), alarms), 1056);
    m_editLow = Tag(new QLineEdit(alarms), 1018);
    m_editLow->setMaxLength(4);
    auto* lowLabel = LabelFor(m_editLow, "Нижняя аварийная граница", alarms);
    m_editHigh = Tag(new QLineEdit(alarms), 1019);
    m_editHigh->setMaxLength(4);
    auto* highLabel = LabelFor(m_editHigh, "Верхняя аварийная граница", alarms);
    m_comboUnit = Tag(new QComboBox(alarms), 1020);
    m_comboUnit->addItem(U("°C"));
    m_comboUnit->addItem(U("°F"));
    auto* unitLabel = LabelFor(m_comboUnit, "Ед-цы изм-я:", alarms);

    m_labelStatus = Tag(new QLabel(this), 1091);
    m_labelStatus->setAlignment(Qt::AlignCenter);
    m_labelStatus->setAccessibleName(U("Состояние"));

    // The radios sit in no box of their own, so the description tells a screen reader which choice
    // each one belongs to.
    for (QRadioButton* radio : {flash10, flash20, flash30})
        radio->setAccessibleDescription(U("Цикл светодиодной индикации"));
    for (QRadioButton* radio : {byButton, atOnce})
        radio->setAccessibleDescription(U("Запуск регистрации"));

    m_startGroup = new QButtonGroup(this);
    // The button ids are the values kept in the settings' startMode and flashCycle, which
    // ShowChoice and the idClicked handlers use directly: flash ids 0, 1 and 2 are 10, 20 and 30
    // seconds.
    m_startGroup->addButton(byButton, 0);
    m_startGroup->addButton(atOnce, 1);
    m_flashGroup = new QButtonGroup(this);
    m_flashGroup->addButton(flash10, 0);
    m_flashGroup->addButton(flash20, 1);
    m_flashGroup->addButton(flash30, 2);

    auto* mainGrid = new QGridLayout(main);
    mainGrid->addWidget(timeLabel, 0, 0);
    mainGrid->addWidget(m_editTime, 0, 1);
    mainGrid->addWidget(byButton, 0, 2);
    mainGrid->addWidget(atOnce, 0, 3, 1, 2);
    mainGrid->addWidget(nameLabel, 1, 0);
    mainGrid->addWidget(m_editName, 1, 1);
    mainGrid->addWidget(nameHint, 1, 2, 1, 3);
    mainGrid->addWidget(pointsLabel, 2, 0);
    mainGrid->addWidget(m_comboPoints, 2, 1, Qt::AlignLeft);
    mainGrid->addWidget(periodLabel, 2, 2, 1, 2);
    mainGrid->addWidget(m_comboPeriod, 2, 4);
    mainGrid->addWidget(flashLabel, 3, 0);
    mainGrid->addWidget(flash10, 3, 1);
    mainGrid->addWidget(flash20, 3, 2);
    mainGrid->addWidget(flash30, 3, 3);

    auto* alarmGrid = new QGridLayout(alarms);
    alarmGrid->addWidget(m_checkLed, 0, 0, 1, 5);
    alarmGrid->addWidget(temperatureLabel, 1, 0);
    alarmGrid->addWidget(lowLabel, 1, 1);
    alarmGrid->addWidget(m_editLow, 1, 2);
    alarmGrid->addWidget(unitLabel, 1, 3, Qt::AlignRight);
    alarmGrid->addWidget(m_comboUnit, 1, 4);
    alarmGrid->addWidget(highLabel, 2, 1);
    alarmGrid->addWidget(m_editHigh, 2, 2);
    alarmGrid->setColumnStretch(5, 1);
    // The whole time text in view, and the name edit as wide.
    const int timeWidth =
        m_editTime->fontMetrics().horizontalAdvance(QStringLiteral("00-00-0000 00:00:00")) * 5 / 4;
    // A quarter more than the sample text: a 160-pixel text gives a 200-pixel field.
    m_editTime->setMinimumWidth(timeWidth);
    m_editName->setMinimumWidth(timeWidth);
    const int limitWidth =
        m_editLow->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) * 3 / 2;
    // Half again the width of "-0000": 40 pixels give 60.
    m_editLow->setFixedWidth(limitWidth);
    m_editHigh->setFixedWidth(limitWidth);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnDefaults);
    buttons->addWidget(m_btnSet);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(main);
    layout->addWidget(alarms);
    layout->addWidget(m_labelStatus);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const QWidget* order[] = {m_btnCancel,   m_btnSet,  m_btnDefaults, m_editTime,
                              byButton,      atOnce,    m_editName,    m_comboPoints,
                              m_comboPeriod, flash10,   flash20,       flash30,
                              m_checkLed,    m_editLow, m_editHigh,    m_comboUnit};
    // Chains each control to the next, starting from the second, so Tab runs down the list from
    // Cancel.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void CLoggerSetupDlg::ConnectControls() {
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnSet, &QPushButton::clicked, this, &CLoggerSetupDlg::OnSet);
    connect(m_btnDefaults, &QPushButton::clicked, this, &CLoggerSetupDlg::OnDefaults);
    connect(m_editName, &QLineEdit::textChanged, this, &CLoggerSetupDlg::OnNameChanged);
    // The lambdas carry which field changed, since both edits share one handler.
    connect(m_editLow, &QLineEdit::textChanged, this, [this] { OnLimitChanged(LimitField::Low); });
    connect(m_editHigh, &QLineEdit::textChanged, this,
            [this] { OnLimitChanged(LimitField::High); });
    connect(m_comboUnit, &QComboBox::currentIndexChanged, this, &CLoggerSetupDlg::OnUnitChanged);
    connect(m_comboPeriod, &QComboBox::currentIndexChanged, this,
            &CLoggerSetupDlg::OnPeriodChanged);
    connect(m_comboPoints, &QComboBox::currentIndexChanged, this,
            &CLoggerSetupDlg::OnPointsChanged);
    // Clicks only: the keyboard's arrows click too, the refresh's setChecked does not.
    connect(m_startGroup, &QButtonGroup::idClicked, this, &CLoggerSetupDlg::OnStartMode);
    connect(m_flashGroup, &QButtonGroup::idClicked, this, &CLoggerSetupDlg::OnFlashCycle);
    // Connected to clicked for the same reason as the groups above: Refresh's setChecked emits no
    // click.
    connect(m_checkLed, &QCheckBox::clicked, this, &CLoggerSetupDlg::OnLedAlarm);
}

void CLoggerSetupDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Started on the first show only; a later show leaves a running timer alone, and done stops
    // it.
    if (!m_timer.isActive())
        m_timer.start();
}

void CLoggerSetupDlg::done(int result) {
    // Neither a key nor the close box may pull the dialog from under a running exchange.
    if (m_bWriting)
        return;
    // Stopped so that no tick reaches the connection check after the dialog closes.
    m_timer.stop();
    QDialog::done(result);
}

void CLoggerSetupDlg::OnTimer() {
    // Only the time changes here; the other controls already show the state.
    m_strTime = SetupTimeText(m_clock.Now());
    // Saves and restores the flag instead of clearing it, the same pattern Refresh uses.
    const bool refreshing = std::exchange(m_bRefreshing, true);
    ShowText(m_editTime, m_strTime);
    m_bRefreshing = refreshing;
    // The link is busy with the logger; the caption is brought up to date at a later tick.
    if (m_bWriting)
        return;
    // The caption tells whether the logger answers, checked once a second.
    setWindowTitle(U(m_link.CheckConnection(0) ? kLoggerConnectedCaption : kNoConnectionCaption));
}

void CLoggerSetupDlg::OnNameChanged() {
    if (m_bRefreshing)
        return;
    // A refused name (which the edit's own limits normally prevent) leaves the old one.
    EditName(m_state, m_editName->text().toStdString());
    // AfterEdit redraws from the state, so the edit ends up showing the name the state kept.
    AfterEdit();
}

void CLoggerSetupDlg::OnLimitChanged(LimitField field) {
    if (m_bRefreshing)
        return;
    QLineEdit* edit = field == LimitField::Low ? m_editLow : m_editHigh;
    const QString typed = edit->text();
    // Remembered for after the refresh, when the shortening is taken off it. For example, "12a3"
    // typed with the cursor at 3 and kept as "123" gives 3 - 1 = 2, just after "12"; std::max
    // keeps the result from going below 0.
    const int cursor = edit->cursorPosition();
    // Any warning is shown while the field still holds what was typed; the refresh comes after.
    const auto warning = EditLimit(m_state, field, typed.toStdString());
    if (warning)
        m_boxes.Show(*warning, MessageIcon::Warning, MessageButtons::Ok);
    AfterEdit();
    // A refused character leaves the cursor where it was before the keystroke.
    if (!warning && edit->text() != typed)
        edit->setCursorPosition(std::max(0, cursor - int(typed.size() - edit->text().size())));
}

void CLoggerSetupDlg::OnUnitChanged(int index) {
    if (m_bRefreshing)
        return;
    // SwitchUnit may give several warnings, and each is shown in turn before the refresh.
    ShowWarnings(SwitchUnit(m_state, index));
    AfterEdit();
}

void CLoggerSetupDlg::OnPeriodChanged(int index) {
    if (m_bRefreshing)
        return;
    SelectPeriod(m_state, index);
    AfterEdit();
}

void CLoggerSetupDlg::OnPointsChanged(int index) {
    if (m_bRefreshing)
        return;
    SelectPoints(m_state, index);
    AfterEdit();
}

// Unlike the text and combo handlers, the click-driven handlers need no m_bRefreshing check, since
// Refresh's setChecked emits no click.
void CLoggerSetupDlg::OnStartMode(int mode) {
    SelectStartMode(m_state, mode);
    AfterEdit();
}

void CLoggerSetupDlg::OnFlashCycle(int cycle) {
    SelectFlashCycle(m_state, cycle);
    AfterEdit();
}

void CLoggerSetupDlg::OnLedAlarm() {
    // Toggles from the state, not from the box: a ledAlarm of 0 becomes on, and any other value
    // becomes off.
    SetLedAlarm(m_state, m_state.settings.ledAlarm == 0);
    AfterEdit();
}

void CLoggerSetupDlg::OnDefaults() {
    RestoreDefaults(m_state);
    AfterEdit();
}

void CLoggerSetupDlg::AfterEdit() {
    // Any edit clears the status left by a failed exchange.
    m_strStatus.clear();
    Refresh();
}

void CLoggerSetupDlg::ShowWarnings(const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        m_boxes.Show(text, MessageIcon::Warning, MessageButtons::Ok);
}

void CLoggerSetupDlg::Refresh() {
    // Every widget write below may emit a change signal. The flag makes the handlers ignore those
    // signals, and restoring its old value keeps an enclosing guard in force.
    const bool refreshing = std::exchange(m_bRefreshing, true);
    const SetupSettings& s = m_state.settings;
    ShowText(m_editTime, m_strTime);
    ShowText(m_editName, s.loggerName);
    ShowText(m_editLow, s.tempLow);
    ShowText(m_editHigh, s.tempHigh);
    ShowChoice(m_startGroup, s.startMode);
    ShowChoice(m_flashGroup, s.flashCycle);
    m_checkLed->setChecked(s.ledAlarm != 0);
    ShowChoice(m_comboUnit, s.tempUnit);
    ShowChoice(m_comboPeriod, s.sampleRate);
    ShowChoice(m_comboPoints, s.samplePoint);
    m_labelStatus->setText(U(m_strStatus));
    m_bRefreshing = refreshing;
}

void CLoggerSetupDlg::OnSet() {
    if (m_bWriting)
        return;
    // Both checks come before anything touches the logger, and either one stops with a warning.
    if (const auto problem = HumidityLimitsProblem(m_state.settings, m_ini.Path().string())) {
        m_boxes.Show(*problem, MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    if (const auto warning = ValidateForWrite(m_state)) {
        m_boxes.Show(*warning, MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // Read before the button is disabled, since disabling it moves focus away.
    const bool buttonHadFocus = m_btnSet->hasFocus();
    // From here until the exchange ends, done, OnSet and the timer's caption update all hold back.
    m_bWriting = true;
    m_btnSet->setEnabled(false);
    // On refusal, MayErase has already restored the button and the status through
    // EndFailedExchange.
    if (!MayErase(buttonHadFocus))
        return;
    // Stamped when it goes out, not when the question was asked.
    const LoggerConfig block = CompleteBlock(m_state, m_clock.Now());
    const WriteSetupResult written = m_link.WriteSetup(block);
    if (!written.Ok()) {
        // A connection failure and any other failure get different status texts.
        EndFailedExchange(IsConnectionFailure(written.failure->kind) ? kSetupNoConnectionText
                                                                     : kSetupWriteFailedText,
                          buttonHadFocus);
        return;
    }
    // Cleared before accept, because done refuses to close while a write is marked as running.
    m_bWriting = false;

    m_nWrittenStartMode = LastStartMode(block);
    // The logger is set up whatever happens to the file; a failure to remember is reported
    // but undoes nothing.
    if (!SaveSetupSettings(m_ini, m_state.settings))
        m_boxes.Show(SettingsNotSavedText(m_ini.Path().string()), MessageIcon::Warning,
                     MessageButtons::Ok);
    accept();
}

// Undoes what OnSet set up for the exchange and shows status in the label; the text stays until
// the next edit clears it.
void CLoggerSetupDlg::EndFailedExchange(const char* status, bool buttonHadFocus) {
    m_bWriting = false;
    m_btnSet->setEnabled(true);
    if (buttonHadFocus)
        m_btnSet->setFocus();
    m_strStatus = status;
    Refresh();
}

bool CLoggerSetupDlg::MayErase(bool buttonHadFocus) {
    // Asks the logger what it holds before anything is written.
    const HeldRunResult look = m_link.ReadHeldRun();
    if (!look.Ok()) {
        EndFailedExchange(IsConnectionFailure(look.failure->kind) ? kSetupNoConnectionText
                                                                  : kSetupWriteFailedText,
                          buttonHadFocus);
        return false;
    }
    const std::uint32_t values = look.held.Values();
    // With no values held there is nothing to lose, so no question is asked.
    if (values == 0)
        return true;
    switch (m_question->Ask(this, values)) {
    case HeldRunAnswer::Erase:
        return true;
    case HeldRunAnswer::DownloadFirst:
        // Going ahead needs a download callback that reports success; a missing or failing one
        // leaves the logger unset.
        if (m_downloadFirst && m_downloadFirst())
            return true;
        EndFailedExchange(kHeldValuesNotSavedText, buttonHadFocus);
        return false;
    case HeldRunAnswer::Cancel:
        break;
    }
    // Cancel ends with an empty status, which clears any earlier message.
    EndFailedExchange("", buttonHadFocus);
    return false;
}
