// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "app/HelpFile.h"
#include "app/MainFrame.h"
#include "app/RecentFiles.h"
#include "app/SingleInstance.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "platform/AppTitle.h"
#include "platform/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <future>
#include <unistd.h>
#include <vector>

namespace {

// The bare window title, shown while no file is open.
const QString kTitle = QString::fromUtf8(kAppTitle);

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The title with a file: the bare title, then the file name in brackets.
QString TitleWith(const char* name) {
    return kTitle + QStringLiteral(" [%1]").arg(name);
}

} // namespace

using AppStartTest = AppFixture;

// The expected frames are 3/5 of the screen, truncated, and centred: 1920 x 1080 gives 1152 x 648
// at (384, 216); 1366 x 768 gives 819.6 → 819 and 460.8 → 460, at ((1366-819)/2 = 273, (768-460)/2
// = 154).
TEST_F(AppStartTest, FrameOpensOnThreeFifthsOfTheScreenCentred) {
    struct Case {
        QSize screen;
        QRect frame;
    };
    for (const Case& c :
         {Case{{1920, 1080}, {384, 216, 1152, 648}}, Case{{1366, 768}, {273, 154, 819, 460}}}) {
        screen = c.screen;
        ASSERT_TRUE(Start());
        CMainFrame* frame = app->MainFrame();
        EXPECT_EQ(QRect(frame->pos(), frame->size()), c.frame) << c.screen.width();
        // The application is dropped before the next case, so Start builds a new one for the new
        // screen size.
        app.reset();
    }
}

TEST_F(AppStartTest, WithoutArgumentsShowsAnEmptyDocumentUnderTheBareTitle) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_EQ(app->Document().Count(), 0);
    // With no samples no full paint may happen; the wait succeeds at once as long as the count
    // stays zero.
    EXPECT_TRUE(WaitUntil([&] { return app->View()->FullPaintCount() == 0; }));
    EXPECT_EQ(app->MainFrame()->windowTitle(), kTitle);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppStartTest, FileArgumentOpensAndTheFirstFullPaintNamesItInTheTitle) {
    const std::string path = WriteRecording(dir / "run1.rec0", 500);
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(path)}));
    EXPECT_EQ(app->Document().Count(), 500);
    // The title is checked only after the first full paint, since the test ties the file name in
    // the title to that paint.
    ASSERT_TRUE(WaitUntil([&] { return app->View()->FullPaintCount() > 0; }));
    EXPECT_EQ(app->MainFrame()->windowTitle(), TitleWith("run1.rec0"));
    EXPECT_TRUE(app->Document().m_bDrawn);
    EXPECT_EQ(app->RecentFiles().Files(), QStringList{Q(path)});
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppStartTest, RelativeFileArgumentIsOpenedByItsFullPath) {
    const std::string path = WriteRecording(dir / "rel.rec0", 10);
    const QString old = QDir::currentPath();
    // The working directory is restored before the assertion, so a failing start does not leave it
    // changed for later tests.
    QDir::setCurrent(Q(dir.Path().string()));
    const bool started = Start({QStringLiteral("termix"), QStringLiteral("rel.rec0")});
    QDir::setCurrent(old);
    ASSERT_TRUE(started);
    // The recent list holds the absolute path built from the working directory, not the argument
    // as typed.
    EXPECT_EQ(app->RecentFiles().Files(), QStringList{Q(path)});
}

TEST_F(AppStartTest, UpperCaseExtensionOnTheCommandLineIsRefusedAndStartFails) {
    const std::string path = WriteRecording(dir / "RUN.REC0", 10);
    // Only the lower-case extension is accepted: the refusal is shown, start-up reports failure,
    // the frame stays hidden and the recent list untouched.
    EXPECT_FALSE(Start({QStringLiteral("termix"), Q(path)}));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Доступ к " + path + " запрещен."});
    EXPECT_FALSE(app->MainFrame()->isVisible());
    EXPECT_TRUE(app->RecentFiles().Files().isEmpty());
}

TEST_F(AppStartTest, MissingFileOnTheCommandLineIsRefusedAndStartFails) {
    const std::string path = (dir / "gone.rec0").string();
    EXPECT_FALSE(Start({QStringLiteral("termix"), Q(path)}));
    // The not-found message starts with a space before the path.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{" " + path + " файл не найден."});
}

TEST_F(AppStartTest, FileThatIsNoRecordingOnTheCommandLineStillStartsTheProgram) {
    const std::string path = (dir / "notes.rec0").string();
    WriteAll(path, std::string("plain text, not a recording"));
    // Unlike a refused name or a missing file, unreadable contents leave the program running with
    // an empty document and the bare title.
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(path)}));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Ошибка! Файл содержит некорректные данные."});
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_EQ(app->Document().Count(), 0);
    EXPECT_EQ(app->MainFrame()->windowTitle(), kTitle);
}

TEST_F(AppStartTest, SimulatedLoggerPathIsKeptForTheDialogs) {
    ASSERT_TRUE(Start({QStringLiteral("termix"), QStringLiteral("--simulated-logger"),
                       QStringLiteral("/tmp/cold.logger")}));
    // The path after --simulated-logger is only stored; the file need not exist.
    EXPECT_EQ(app->SimulatedLoggerPath(), QStringLiteral("/tmp/cold.logger"));
}

TEST_F(AppStartTest, OpenCommandAsksForAFileAndOpensIt) {
    ASSERT_TRUE(Start());
    // An empty answer acts as a cancelled dialog: the command is handled but nothing opens.
    openDialog.answer.clear();
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_FILE_OPEN));
    EXPECT_EQ(openDialog.asked, 1);
    EXPECT_EQ(app->Document().Count(), 0);

    openDialog.answer = Q(WriteRecording(dir / "picked.rec0", 40));
    // The second time the command goes through the menu action, so both routes reach the same open
    // path.
    app->MainFrame()->CommandAction(ID_FILE_OPEN)->trigger();
    EXPECT_EQ(app->Document().Count(), 40);
    EXPECT_TRUE(
        WaitUntil([&] { return app->MainFrame()->windowTitle() == TitleWith("picked.rec0"); }));
}

TEST_F(AppStartTest, DroppedFileOpensLikeFileOpen) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->MainFrame();
    // A drag enters the window, then drops: true when both were taken.
    const auto drop = [frame](const std::string& path) {
        // The frame takes drops carrying local file URLs in the mime data.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(path))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Enter and drop are sent in that order, as a real drag delivers them.
        QCoreApplication::sendEvent(frame, &enter);
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    EXPECT_TRUE(drop(WriteRecording(dir / "dropped.rec0", 30)));
    EXPECT_EQ(app->Document().Count(), 30);
    EXPECT_TRUE(WaitUntil([&] { return frame->windowTitle() == TitleWith("dropped.rec0"); }));

    // A dropped file goes through the same open check.
    const std::string refused = WriteRecording(dir / "other.txt", 5);
    // The drop itself is accepted even for a name that will be refused; the refusal comes from the
    // open check, and the shown document keeps its 30 samples.
    EXPECT_TRUE(drop(refused));
    EXPECT_EQ(app->Document().Count(), 30);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Доступ к " + refused + " запрещен."});
}

TEST_F(AppStartTest, NonFileDropIsNotAccepted) {
    ASSERT_TRUE(Start());
    QMimeData data;
    // A web URL is not taken, even with the recording extension.
    data.setUrls({QUrl(QStringLiteral("https://example.org/a.rec0"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The flag is cleared first, so the check shows the frame refusing the event rather than an
    // acceptance left over from construction.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(app->MainFrame(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(AppStartTest, RecentFilesFillTheFileMenuAndSurviveARestart) {
    const std::string a = WriteRecording(dir / "a.rec0", 10);
    const std::string b = WriteRecording(dir / "b.rec0", 20);
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(a)}));
    ASSERT_TRUE(app->OpenDocumentFile(Q(b)));
    // The first application is destroyed, and the second one started on the same settings file
    // must list b before a.
    app.reset();

    ASSERT_TRUE(Start());
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{Q(b), Q(a)}));
    QStringList entries;
    bool placeholderVisible = true;
    for (QAction* action : app->MainFrame()->FileMenu()->actions()) {
        // Menu actions carry their command id in the commandId property; the placeholder shares
        // the first recent-file id and is told apart by its text.
        const int id = action->property("commandId").toInt();
        if (id == ID_FILE_MRU_FILE1 && action->text() == QStringLiteral("Последние файлы"))
            placeholderVisible = action->isVisible();
        else if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 4)
            entries << action->text();
    }
    EXPECT_FALSE(placeholderVisible);
    // Entries are numbered from 1 with an accelerator and show full paths.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("&1 ") + Q(b), QStringLiteral("&2 ") + Q(a)}));

    // Index 1 is the second entry, a, with 10 samples; opening it moves it to the front.
    app->OnRecentFile(1);
    EXPECT_EQ(app->Document().Count(), 10);
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{Q(a), Q(b)}));
}

TEST_F(AppStartTest, RecentFileThatIsGoneLeavesTheList) {
    const std::string a = WriteRecording(dir / "a.rec0", 10);
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(a)}));
    // The file is deleted after it was opened, so only the recent-list path finds it missing.
    std::filesystem::remove(a);
    app->OnRecentFile(0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{" " + a + " файл не найден."});
    EXPECT_TRUE(app->RecentFiles().Files().isEmpty());
    // The list loses the missing file, but the document already shown keeps its 10 samples.
    EXPECT_EQ(app->Document().Count(), 10);
}

TEST_F(AppStartTest, SaveKeyNeverWritesTheRecording) {
    const std::string path = WriteRecording(dir / "keep.rec0", 50);
    const std::vector<unsigned char> before = ReadAll(path);
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(path)}));
    // A sorted listing of the folder, so two listings compare whatever order the directory
    // returns.
    const auto files = [&] {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto filesBefore = files();
    // The save command is refused: it returns false, the recording keeps its bytes, no file
    // appears and no message is shown.
    EXPECT_FALSE(app->MainFrame()->RunCommand(ID_FILE_SAVE));
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(files(), filesBefore);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppStartTest, HelpOpensTheHelpPageBesideTheProgram) {
    // The help page is looked for in the executable folder, which the fixture sets to the test's
    // folder.
    WriteAll(dir / "help.htm", std::string("<html></html>"));
    ASSERT_TRUE(Start());
    // Set after Start; the openUrl lambda reads urlOpens at call time.
    urlOpens = false; // a browser that does not start is not reported
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_HELP_FINDER));
    ASSERT_EQ(openedUrls.size(), 1U);
    EXPECT_EQ(openedUrls[0], QUrl::fromLocalFile(Q((dir / "help.htm").string())));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppStartTest, AMissingHelpPageIsReportedWithItsPath) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_HELP_FINDER));
    EXPECT_TRUE(openedUrls.empty());
    // The expected text is built from the program's own helpers, so the test follows their wording
    // and installed path.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 HelpFileMissingText(InstalledHelpFile(dir.Path().string()))});
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
}

TEST_F(AppStartTest, SecondStartHandsItsFileToTheRunningOne) {
    // The process id keeps the name apart from other test runs going on at the same time.
    const QString name = QStringLiteral("termix-test-%1").arg(QCoreApplication::applicationPid());
    // Built by hand instead of through Start, so the environment can carry the instance name.
    app = std::make_unique<CDataLoggerApp>([&] {
        AppEnvironment env = Environment();
        env.instanceName = name;
        return env;
    }());
    ASSERT_TRUE(app->InitInstance(CommandLine{}));
    const std::string path = WriteRecording(dir / "second.rec0", 25);
    // HandOver runs on another thread because it waits for an answer, while the listener needs
    // this thread's event loop, which WaitUntil drives.
    auto handed = std::async(std::launch::async,
                             [&] { return SingleInstance::HandOver(name, Q(path), 5000); });
    ASSERT_TRUE(WaitUntil([&] { return app->Document().Count() == 25; }, 5000));
    // get() is called only after the file arrived, so the hand-over has been answered by then.
    EXPECT_TRUE(handed.get());
    EXPECT_TRUE(
        WaitUntil([&] { return app->MainFrame()->windowTitle() == TitleWith("second.rec0"); }));
}

TEST_F(AppStartTest, NoRunningInstanceTakesNothing) {
    // With no listener under the name the hand-over gives up within 500 ms and returns false.
    EXPECT_FALSE(SingleInstance::HandOver(QStringLiteral("termix-test-nobody"),
                                          QStringLiteral("/tmp/x.rec0"), 500));
}

TEST(SingleInstanceName, IsPerUserAndDisplayInTheRuntimeFolder) {
    struct Case {
        SingleInstance::Session session;
        QString name;
    };
    const QString run = QStringLiteral("/run/user/1000");
    const QString tmp = QStringLiteral("/tmp");
    // Fields are runtime folder, Wayland display, X display, temporary folder and user id: Wayland
    // wins over X, the X screen number is dropped (":0.1" as ":0"), colons and slashes become
    // underscores, an empty runtime folder falls back to /tmp, and no display gives "nodisplay".
    const std::vector<Case> cases = {
        {{run, "wayland-0", ":0", tmp, 1000}, "/run/user/1000/termix-1000-wayland-0"},
        {{run, "", ":0", tmp, 1000}, "/run/user/1000/termix-1000-_0"},
        {{run, "", ":0.1", tmp, 1000}, "/run/user/1000/termix-1000-_0"},
        {{run, "", "remote:10.0", tmp, 1000}, "/run/user/1000/termix-1000-remote_10"},
        {{run, "/run/user/1000/wayland-1", "", tmp, 1000},
         "/run/user/1000/termix-1000-_run_user_1000_wayland-1"},
        {{"", "", ":1", tmp, 0}, "/tmp/termix-0-_1"},
        {{run, "", "", tmp, 1000}, "/run/user/1000/termix-1000-nodisplay"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstance::ServerNameFor(c.session), c.name) << c.name.toStdString();
}

TEST(SingleInstanceName, ComesFromTheEnvironment) {
    // isNull later tells an unset variable from an empty one, so each is restored as it was.
    const QByteArray saved[3] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("WAYLAND_DISPLAY"),
                                 qgetenv("DISPLAY")};
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":7");
    const QString name = SingleInstance::DefaultServerName();
    qputenv("WAYLAND_DISPLAY", "wayland-3");
    const QString wayland = SingleInstance::DefaultServerName();
    const char* names[3] = {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "DISPLAY"};
    // Restoring happens before any check, so a failed expectation does not leave the process
    // environment changed.
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    // The user id comes from getuid, matching the name built for the current user.
    const QString uid = QString::number(getuid());
    EXPECT_EQ(name, QStringLiteral("/run/user/4242/termix-%1-_7").arg(uid));
    EXPECT_EQ(wayland, QStringLiteral("/run/user/4242/termix-%1-wayland-3").arg(uid));
}

TEST_F(AppStartTest, ProgramsOnTwoDisplaysBothStayUpAndEachTakesItsOwnDisplaysFiles) {
    // The test's folder serves as runtime folder, so these names never meet a real instance.
    const auto nameOn = [&](const char* display) {
        return SingleInstance::ServerNameFor(
            {QString::fromStdString(dir.Path().string()), "", display, "/tmp", getuid()});
    };
    // A program started on each display serves that display; the same display's later start
    // (as ":1.0", another screen of it) reaches the first.
    SingleInstance first(nameOn(":1"));
    SingleInstance second(nameOn(":2"));
    std::vector<QString> firstGot;
    std::vector<QString> secondGot;
    ASSERT_TRUE(first.Listen([&](const QString& path) { firstGot.push_back(path); }));
    ASSERT_TRUE(second.Listen([&](const QString& path) { secondGot.push_back(path); }));

    // Both hand-overs run in order on one thread; the second uses ":1.0", which must reach the
    // listener for ":1".
    auto handed = std::async(std::launch::async, [&] {
        return SingleInstance::HandOver(nameOn(":2"), QStringLiteral("/data/b.rec0"), 5000) &&
               SingleInstance::HandOver(nameOn(":1.0"), QStringLiteral("/data/a.rec0"), 5000);
    });
    // Both listeners are served by this thread's events while the other thread waits for their
    // answers.
    ASSERT_TRUE(WaitUntil([&] { return firstGot.size() + secondGot.size() == 2; }, 5000));
    EXPECT_TRUE(handed.get());
    EXPECT_EQ(firstGot, std::vector<QString>{QStringLiteral("/data/a.rec0")});
    EXPECT_EQ(secondGot, std::vector<QString>{QStringLiteral("/data/b.rec0")});
}

// A file refused for its header is said so and shown as before, but never offered again: not
// when opened, not when a listed file has turned into one; an empty file still counts.
TEST_F(AppStartTest, AFileWithABadHeaderStaysOutOfTheRecentList) {
    const std::string good = WriteRecording(dir / "good.rec0", 10);
    const std::string later = WriteRecording(dir / "later.rec0", 20);
    // "XYZ" and 80 zero bytes make a file whose header the program refuses.
    WriteAll(dir / "bad.rec0", std::string("XYZ") + std::string(80, '\0'));
    WriteAll(dir / "empty.rec0", std::string());
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q((dir / "bad.rec0").string())}));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Ошибка! Файл содержит некорректные данные."});
    EXPECT_TRUE(app->RecentFiles().Files().isEmpty());

    ASSERT_TRUE(app->OpenDocumentFile(Q(good)));
    ASSERT_TRUE(app->OpenDocumentFile(Q(later)));
    // later is overwritten with a bad header after it was opened; OnRecentFile(0) picks it as the
    // newest entry.
    WriteAll(later, std::string("XYZ") + std::string(80, '\0'));
    app->OnRecentFile(0);
    // The refused file leaves the list and good stays.
    EXPECT_EQ(app->RecentFiles().Files(), QStringList{Q(good)});
    EXPECT_EQ(app->Document().Count(), 20) << "what is shown stays";

    ASSERT_TRUE(app->OpenDocumentFile(Q((dir / "empty.rec0").string())));
    // An empty file opens and goes to the front of the list.
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{Q((dir / "empty.rec0").string()), Q(good)}));
}
