// SPDX-License-Identifier: GPL-3.0-or-later
// The archive window on a real SQLite archive: its table, filter, place editing, "Открыть",
// "Сохранить как файл", its settings and an archive that cannot be opened.
#include "archiveui/ArchiveWindow.h"

#include "ArchiveFixture.h"
#include "archiveui/RunTableModel.h"
#include "download/DownloadFakes.h"
#include "support/RecordingMessageBoxes.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

QString U(const char* s) {
    // Needed because the Russian texts in this file are UTF-8 literals.
    return QString::fromUtf8(s);
}

class ArchiveWindowTest : public ArchiveFixture {
protected:
    ArchiveWindow& Window() {
        // Built on first use, so runs a test adds before it are already in the archive; openRun
        // records each run handed over by «Открыть».
        if (!window) {
            ArchiveWindowServices services{Access(), boxes, saves, nullptr};
            services.openRun = [this](const ArchivedRun& run, const Recording& recording) {
                opened.emplace_back(run.id, recording);
            };
            window = std::make_unique<ArchiveWindow>(std::move(services), nullptr);
        }
        return *window;
    }

    // Reads the archive and waits for the table.
    void Load() {
        // The spy exists before Reload so a signal emitted during the call is counted too.
        QSignalSpy reloaded(&Window(), &ArchiveWindow::Reloaded);
        Window().Reload();
        ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(10000));
        EXPECT_FALSE(Window().IsLoading());
    }

    // Controls are found by their accessible name; a missing one fails the test and yields null.
    template <typename T> T* Named(const char* name) {
        for (T* widget : Window().findChildren<T*>()) {
            if (widget->accessibleName() == U(name))
                return widget;
        }
        ADD_FAILURE() << "no control " << name;
        return nullptr;
    }

    std::vector<std::int64_t> ShownIds() {
        // Reads the model's rows, which follow its current sort and filter.
        std::vector<std::int64_t> ids;
        for (int row = 0; row < Window().Model().rowCount(); ++row)
            ids.push_back(Window().Model().RunAt(row)->id);
        return ids;
    }

    int RowOf(std::int64_t id) {
        for (int row = 0; row < Window().Model().rowCount(); ++row) {
            if (Window().Model().RunAt(row)->id == id)
                return row;
        }
        // -1 when the run is not shown, which yields an invalid index.
        return -1;
    }

    void SelectOnly(std::int64_t id) {
        // Not selectRow, which reads the keyboard's modifiers that an earlier test left.
        Window().Table().selectionModel()->setCurrentIndex(Window().Model().index(RowOf(id), 0),
                                                           QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    }

    RecordingMessageBoxes boxes;
    FakeSaveDialog saves;
    std::vector<std::pair<std::int64_t, Recording>> opened;
    std::unique_ptr<ArchiveWindow> window;
};

TEST_F(ArchiveWindowTest, ShowsTheArchivesRunsAndSortsAndFiltersThem) {
    // Three runs: «Склад 2» starting 1 March with 30 samples, «Камера 1» 10 January with 500,
    // «Камера 2» 5 February with 9.
    const std::int64_t store = AddRun(MakeRun("Склад 2", {2024, 3, 1, 8, 0, 0}, 30, 40));
    const std::int64_t one = AddRun(MakeRun("Камера 1", {2024, 1, 10, 8, 0, 0}, 500, 20));
    const std::int64_t two = AddRun(MakeRun("Камера 2", {2024, 2, 5, 8, 0, 0}, 9, 60));
    Load();
    EXPECT_FALSE(Window().isModal());
    EXPECT_TRUE(Window().StatusText().contains(QString::fromStdString(ArchivePath())))
        << Window().StatusText().toStdString();
    // Newest start first until the user sorts.
    EXPECT_EQ(ShownIds(), (std::vector<std::int64_t>{store, two, one}));
    const RunTableModel& model = Window().Model();
    EXPECT_EQ(model.data(model.index(0, static_cast<int>(RunColumn::Logger))).toString(),
              U("Склад 2"));
    EXPECT_EQ(model.data(model.index(0, static_cast<int>(RunColumn::Start))).toString(),
              U("2024-03-01 08:00:00"));
    // Row 2 is the January run, its 500 samples shown as text.
    EXPECT_EQ(model.data(model.index(2, static_cast<int>(RunColumn::Samples))).toString(),
              U("500"));

    // By sample count ascending: 9, 30, 500.
    Window().Table().sortByColumn(static_cast<int>(RunColumn::Samples), Qt::AscendingOrder);
    EXPECT_EQ(ShownIds(), (std::vector<std::int64_t>{two, store, one}));

    Named<QLineEdit>("Найти логгер или место")->setText(U("камера"));
    // The filter ignores case and keeps the sort order.
    EXPECT_EQ(ShownIds(), (std::vector<std::int64_t>{two, one}));
    Named<QDateEdit>("Первая дата")->setDate(QDate(2024, 2, 1));
    Named<QCheckBox>("Записи, идущие с даты")->setChecked(true);
    // Only «Камера 2» both matches and starts on or after 1 February.
    EXPECT_EQ(ShownIds(), (std::vector<std::int64_t>{two}));
    Named<QLineEdit>("Найти логгер или место")->clear();
    // Clearing the text leaves the date filter: runs from 5 February and 1 March, still in sample
    // order.
    EXPECT_EQ(ShownIds(), (std::vector<std::int64_t>{two, store}));
    Named<QCheckBox>("Записи, идущие с даты")->setChecked(false);
    // With both filters off all three runs are back.
    EXPECT_EQ(ShownIds().size(), 3U);
}

TEST_F(ArchiveWindowTest, SelectionGivesTheRunIdsInTheTablesOrder) {
    const std::int64_t a = AddRun(MakeRun("A", {2024, 1, 1, 0, 0, 0}, 10, 10));
    const std::int64_t b = AddRun(MakeRun("B", {2024, 1, 2, 0, 0, 0}, 10, 20));
    const std::int64_t c = AddRun(MakeRun("C", {2024, 1, 3, 0, 0, 0}, 10, 30));
    Load();
    Window().Table().sortByColumn(static_cast<int>(RunColumn::Logger), Qt::AscendingOrder);
    Window().Table().setFocus();
    // The first row by logger, «A», becomes the only selection.
    Window().Table().selectionModel()->setCurrentIndex(Window().Model().index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    // Each Shift+Down extends the selection by one row, to «B» and then «C».
    QTest::keyClick(&Window().Table(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&Window().Table(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Window().SelectedRunIds(), (std::vector<std::int64_t>{a, b, c}));
    Window().Table().sortByColumn(static_cast<int>(RunColumn::Logger), Qt::DescendingOrder);
    // Reversing the sort reverses the ids, as they follow the table's order, not the order of
    // selecting.
    EXPECT_EQ(Window().SelectedRunIds(), (std::vector<std::int64_t>{c, b, a}));
}

TEST_F(ArchiveWindowTest, PlaceEditedInTheTableIsKeptAndARefusedOneKeepsItsOldText) {
    const std::int64_t id = AddRun(MakeRun("Склад 2", {2024, 3, 1, 8, 0, 0}, 30, 40));
    Load();
    RunTableModel& model = Window().Model();
    const QModelIndex place = model.index(0, static_cast<int>(RunColumn::Place));
    // setData writes the place straight into the archive, as a fresh Archive reads it back.
    ASSERT_TRUE(model.setData(place, U("Камера 3, полка 2")));
    EXPECT_EQ(OpenArchive()->Find(id).value->place, "Камера 3, полка 2");

    // The archive is gone from under the window: a file that is something else stands there.
    WriteAll(dir / "other.sqlite", std::string("no archive at all"));
    // The settings now point at a file that is no archive; the next edit goes to that location.
    Access().WriteSettings({(dir / "other.sqlite").string(), true});
    EXPECT_FALSE(model.setData(place, U("Камера 4")));
    // A refused edit keeps the old text in the table.
    EXPECT_EQ(model.data(place).toString(), U("Камера 3, полка 2"));
    EXPECT_TRUE(Window().StatusText().contains(U("other.sqlite")))
        << Window().StatusText().toStdString();
    // The failure is told in the status line, with no message box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ArchiveWindowTest, OpenHandsOverTheRunsRecording) {
    const Recording run = MakeRun("Камера 1", {2024, 1, 10, 8, 0, 0}, 500, 20);
    AddRun(MakeRun("Камера 2", {2024, 2, 5, 8, 0, 0}, 9, 60));
    // The second run is added last, so both are in the table and the selection must pick the right
    // one.
    const std::int64_t id = AddRun(run);
    Load();
    SelectOnly(id);
    Named<QPushButton>("Открыть")->click();
    ASSERT_EQ(opened.size(), 1U) << Window().StatusText().toStdString();
    EXPECT_EQ(opened[0].first, id);
    // The recording handed over equals the one that was added.
    EXPECT_EQ(opened[0].second, run);
}

TEST_F(ArchiveWindowTest, SaveAsFileWritesTheExactBytesAndNotesTheRestore) {
    const Recording run = MakeRun("Камера 1", {2024, 1, 10, 8, 0, 0}, 500, 20);
    const std::int64_t id = AddRun(run);
    Load();
    SelectOnly(id);
    // The dialog's answer has no extension; «.rec0» is added to it.
    saves.answers = {QString::fromStdString((dir / "copy").string())};
    Named<QPushButton>("Сохранить как файл")->click();
    const std::vector<std::uint8_t> expected = EncodeRecording(run);
    EXPECT_EQ(ReadAll(dir / "copy.rec0"),
              std::vector<unsigned char>(expected.begin(), expected.end()));
    const std::vector<ArchiveEvent> log = *OpenArchive()->Log(id).value;
    ASSERT_FALSE(log.empty());
    // Saving is logged against the run as a restore, naming the file written.
    EXPECT_EQ(log.back().kind, ArchiveEventKind::Restored);
    EXPECT_NE(log.back().detail.find("copy.rec0"), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());

    // A file that is there is replaced only when the user says so.
    WriteAll(dir / "copy.rec0", std::string("keep me"));
    saves.answers = {QString::fromStdString((dir / "copy").string())};
    // The user declines to replace the file.
    boxes.answers = {MessageAnswer::No};
    Named<QPushButton>("Сохранить как файл")->click();
    ASSERT_EQ(boxes.shown.size(), 1U);
    // One question was asked and the file still holds its own seven bytes.
    EXPECT_EQ(ReadAll(dir / "copy.rec0"),
              std::vector<unsigned char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST_F(ArchiveWindowTest, AnArchiveThatCannotBeOpenedIsSaidInTheWindow) {
    // A 35-byte text file stands where the archive should be.
    WriteAll(dir / "archive.sqlite", std::string("these are my notes, not an archive\n"));
    Load();
    EXPECT_EQ(Window().Model().rowCount(), 0);
    EXPECT_TRUE(Window().StatusText().contains(QString::fromStdString(ArchivePath())))
        << Window().StatusText().toStdString();
    // Still 35 bytes: the window neither overwrote it nor made an archive of it.
    EXPECT_EQ(ReadAll(dir / "archive.sqlite").size(), 35U); // left alone
    // With no rows there is nothing to open.
    EXPECT_FALSE(Named<QPushButton>("Открыть")->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ArchiveWindowTest, SettingsAreStoredInTheProgramsSettingsFile) {
    AddRun(MakeRun("A", {2024, 1, 1, 0, 0, 0}, 10, 10));
    Load();
    EXPECT_EQ(Window().Model().rowCount(), 1);
    QLineEdit* location = Named<QLineEdit>("Расположение архива");
    // An empty field shows the default path as its placeholder.
    EXPECT_EQ(location->placeholderText(), QString::fromStdString(ArchivePath()));
    const std::string other = (dir / "team.sqlite").string();
    location->setText(QString::fromStdString(other));
    QSignalSpy reloaded(&Window(), &ArchiveWindow::Reloaded);
    // The answer is queued before the edit, as the question comes while the edit is handled.
    boxes.answers.push_back(MessageAnswer::Yes);
    emit location->editingFinished();
    ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(10000));
    ASSERT_EQ(boxes.shown.size(), 1U); // asked before making it
    // Making a new archive is asked with No as the default button.
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(Window().Model().rowCount(), 0); // a new, empty archive
    EXPECT_TRUE(std::filesystem::exists(other));
    Named<QCheckBox>("Добавлять загруженные записи")->setChecked(false);

    // Read from the file itself, so the values were written to disk and not only held by the
    // window.
    QSettings file(QString::fromStdString(SettingsPath()), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Archive/Location")).toString().toStdString(), other);
    const ArchiveSettings stored = ReadArchiveSettings(file);
    EXPECT_EQ(stored.location, other);
    // Unticking the checkbox is stored at once, with no reload.
    EXPECT_FALSE(stored.addDownloads);
}

// A slip of the keyboard makes no folder, no file and no setting.
TEST_F(ArchiveWindowTest, AMistypedPlaceIsNotMadeNorKeptWhenTheUserSaysNo) {
    AddRun(MakeRun("A", {2024, 1, 1, 0, 0, 0}, 10, 10));
    Load();
    QLineEdit* location = Named<QLineEdit>("Расположение архива");
    // A folder that does not exist under the test folder.
    const std::string typo = (dir / "typo" / "archive.sqlite").string();
    location->setText(QString::fromStdString(typo));
    emit location->editingFinished();
    // Waits for the question about making the archive; no Yes answer is queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 10000));
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_NE(boxes.shown[0].text.find(typo), std::string::npos) << boxes.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(dir / "typo"));
    // Nothing was stored: the setting is still empty and the field is cleared.
    EXPECT_EQ(Access().ReadSettings().location, "");
    EXPECT_EQ(location->text(), QString());
    EXPECT_TRUE(Window().StatusText().contains(U("архив не найден")))
        << Window().StatusText().toStdString();
}

// $TERMIX_ARCHIVE outranks the field: the window says which archive is used and why.
TEST_F(ArchiveWindowTest, TheEnvironmentsArchiveIsNamedWhenItOutranksTheField) {
    // Without the variable nothing outranks the field and no notice is given.
    EXPECT_TRUE(Window().OverrideText().isEmpty());
    window.reset();
    const std::string chosen = (dir / "env.sqlite").string();
    ArchiveWindowServices services{Access(), boxes, saves, nullptr};
    // The window is rebuilt, as the variable is read when it is made.
    services.access.variable = [chosen] { return std::optional<std::string>(chosen); };
    window = std::make_unique<ArchiveWindow>(std::move(services), nullptr);
    const QString notice = Window().OverrideText();
    EXPECT_TRUE(notice.contains(QString::fromStdString(chosen))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(U("TERMIX_ARCHIVE"))) << notice.toStdString();
    // The notice is shown in its own label.
    EXPECT_FALSE(Named<QLabel>("Действующий архив")->isHidden());
}

TEST_F(ArchiveWindowTest, APasswordTypedIntoTheFieldIsNeitherKeptNorShown) {
    QLineEdit* field = Named<QLineEdit>("Расположение архива");
    ASSERT_NE(field, nullptr);
    // The host is a socket folder that does not exist, so the connection fails, but the location
    // is still handled.
    const std::string typed = "postgresql://clerk:pw1@%2Fnowhere%2Fsock/runs";
    field->setText(QString::fromStdString(typed));
    QSignalSpy reloaded(&Window(), &ArchiveWindow::Reloaded);
    emit field->editingFinished();
    ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(20000));
    // The field is rewritten without the password, keeping the user.
    EXPECT_EQ(field->text().toStdString(), "postgresql://clerk@%2Fnowhere%2Fsock/runs");
    EXPECT_FALSE(Window().StatusText().contains("pw1"));
    // The status points to a .pgpass file for the password instead of showing it.
    EXPECT_TRUE(Window().StatusText().contains(".pgpass")) << Window().StatusText().toStdString();
    QFile settings(QString::fromStdString(SettingsPath()));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray content = settings.readAll();
    EXPECT_TRUE(content.contains("clerk@")) << content.toStdString();
    // The stored location keeps the user and drops the password.
    EXPECT_FALSE(content.contains("pw1"));
    // The settings file is readable by neither group nor others.
    EXPECT_EQ(settings.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(ArchiveWindowTest, EveryControlHasANameAndTheKeyboardReachesIt) {
    Load();
    Window().show();
    QList<QWidget*> controls;
    for (QWidget* w : Window().findChildren<QWidget*>()) {
        // The line edit inside a spin box such as QDateEdit is reached through its spin box, so it
        // is not counted on its own.
        const bool inner = qobject_cast<QAbstractSpinBox*>(w->parentWidget()) != nullptr;
        // Only visible widgets that Tab can reach are counted.
        if ((w->focusPolicy() & Qt::TabFocus) && !inner && w->isVisibleTo(&Window()))
            controls << w;
    }
    EXPECT_GE(controls.size(), 12);
    QList<QWidget*> reached;
    QWidget* w = Window().nextInFocusChain();
    // Follows the focus chain until it comes back to the window; 200 steps bound the walk should
    // it never return.
    for (int i = 0; i < 200 && w != &Window(); ++i, w = w->nextInFocusChain())
        reached << w;
    for (QWidget* control : controls) {
        // Every control has a name for assistive tools and lies on the Tab chain.
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        EXPECT_TRUE(reached.contains(control)) << control->accessibleName().toStdString();
    }
}

} // namespace
