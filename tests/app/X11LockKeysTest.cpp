// SPDX-License-Identifier: GPL-3.0-or-later
// The lock keys on a real X server (Xvfb), the keys pressed by xdotool as a user would.
#include "AppFixture.h"
#include "app/LockKeys.h"
#include "app/MainFrame.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>

namespace {

bool Press(const char* key) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("key"), QString::fromLatin1(key)}) == 0;
}

class X11LockKeysTest : public AppFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
    }
};

} // namespace

// Caps Lock and Num Lock pressed outside the program reach the source's change handler and
// its reading; pressed twice, each is as it was.
TEST_F(X11LockKeysTest, TheServersIndicatorsAreReadAndTheirChangesHeard) {
    const std::unique_ptr<LockKeySource> source = MakePlatformLockKeySource();
    const std::optional<LockKeyState> before = source->Read();
    ASSERT_TRUE(before.has_value());
    int changes = 0;
    source->OnChange([&] { ++changes; });

    ASSERT_TRUE(Press("Caps_Lock"));
    ASSERT_TRUE(
        WaitUntil([&] { return changes > 0 && source->Read()->caps != before->caps; }, 10000));
    ASSERT_TRUE(Press("Num_Lock"));
    EXPECT_TRUE(WaitUntil([&] { return source->Read()->num != before->num; }, 10000));

    ASSERT_TRUE(Press("Caps_Lock"));
    ASSERT_TRUE(Press("Num_Lock"));
    EXPECT_TRUE(WaitUntil([&] { return source->Read() == before; }, 10000));
}

// The window's panes know the state on X11 and follow a key pressed while it runs.
TEST_F(X11LockKeysTest, ThePanesFollowCapsLock) {
    ASSERT_TRUE(Start());
    const auto* cap = app->MainFrame()->statusBar()->findChild<QLabel*>(QStringLiteral("CAP"));
    ASSERT_NE(cap, nullptr);
    EXPECT_TRUE(cap->isEnabled());
    const bool wasOn = !cap->text().isEmpty();
    ASSERT_TRUE(Press("Caps_Lock"));
    EXPECT_TRUE(WaitUntil([&] { return cap->text().isEmpty() == wasOn; }, 10000));
    ASSERT_TRUE(Press("Caps_Lock"));
    EXPECT_TRUE(WaitUntil([&] { return cap->text().isEmpty() != wasOn; }, 10000));
}
