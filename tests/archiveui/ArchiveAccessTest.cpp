// SPDX-License-Identifier: GPL-3.0-or-later
// Which archive the window uses, how a bad location is told, and the work that runs off the
// GUI thread.
#include "ArchiveFixture.h"
#include "archiveui/BackgroundWork.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using ArchiveAccessTest = ArchiveFixture;

TEST_F(ArchiveAccessTest, TheVariableOutweighsTheSettingsWhichOutweighTheDefault) {
    // With no variable and no settings the fixture's default path is used.
    ArchiveAccess access = Access();
    EXPECT_EQ(access.Location().value->DisplayName(), ArchivePath());
    const std::string stored = (dir / "stored.sqlite").string();
    // Stored settings replace the default; the second field is the add-downloads flag.
    access.WriteSettings({stored, true});
    EXPECT_EQ(access.Location().value->DisplayName(), stored);
    const std::string chosen = (dir / "chosen.sqlite").string();
    // The variable then wins over the stored setting.
    access.variable = [chosen] { return std::optional<std::string>(chosen); };
    EXPECT_EQ(access.Location().value->DisplayName(), chosen);
}

TEST_F(ArchiveAccessTest, ALocationThatIsNoneIsToldWithoutItsPassword) {
    ArchiveAccess access = Access();
    // A URI with user and password but nothing after the '@' is refused as a location.
    access.variable = [] { return std::optional<std::string>("postgresql://anna:s3cret@"); };
    const ArchiveResult<ArchiveLocation> where = access.Location();
    ASSERT_FALSE(where.Ok());
    EXPECT_NE(where.error->message.find("postgresql://anna:***@"), std::string::npos)
        << where.error->message;
    EXPECT_EQ(where.error->message.find("s3cret"), std::string::npos);
    // Handing the failed result on to OpenArchiveAt fails as well rather than opening anything.
    EXPECT_FALSE(OpenArchiveAt(where, Actor()).Ok());
}

TEST(WithoutPasswordTest, HidesOnlyThePassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"/var/lib/archive.sqlite", "/var/lib/archive.sqlite"},
        {"postgresql://anna@db/termix", "postgresql://anna@db/termix"},
        {"postgresql://anna:pw@db:5433/termix", "postgresql://anna:***@db:5433/termix"},
        {"postgresql://anna:p@w@db/termix", "postgresql://anna:***@db/termix"},
        {"postgresql://db:5432/termix", "postgresql://db:5432/termix"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(WithoutPassword(text), shown) << text;
}

TEST(BackgroundWorkTest, ResultsComeBackOnTheOwnersThread) {
    BackgroundWork work;
    std::thread::id ranOn;
    std::thread::id deliveredOn;
    int result = 0;
    work.Run<int>(
        [&] {
            ranOn = std::this_thread::get_id();
            return 42;
        },
        [&](int value) {
            deliveredOn = std::this_thread::get_id();
            result = value;
        });
    // Run returns at once with the job counted as pending until its result is delivered.
    EXPECT_EQ(work.Pending(), 1);
    while (work.Pending() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    // The job ran on another thread, while delivery came back to this one.
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(BackgroundWorkTest, TheOwnerWaitsForRunningWorkAndDropsItsResult) {
    std::atomic<bool> finished = false;
    bool delivered = false;
    {
        // Destroying work while the 50 ms job runs blocks until it finishes, as finished shows
        // right after the block.
        BackgroundWork work;
        work.Run<int>(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finished = true;
                return 1;
            },
            [&](int) { delivered = true; });
    }
    EXPECT_TRUE(finished);
    // Even with events processed afterwards, a result whose owner is gone is never delivered.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
