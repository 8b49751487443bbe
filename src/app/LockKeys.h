// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>

// Which lock keys are on, as the keyboard's lights show them.
struct LockKeyState {
    bool caps = false;
    bool num = false;
    bool scroll = false;

    bool operator==(const LockKeyState&) const = default;
};

// Where the status bar learns the lock keys' state. Not every window system tells it (Wayland
// keeps it from clients, the offscreen platform has no keyboard): then Read gives nothing and
// the panes stay grey.
class LockKeySource {
public:
    virtual ~LockKeySource() = default;
    // The state now; nothing where the platform does not tell it.
    virtual std::optional<LockKeyState> Read() = 0;
    // changed runs whenever the state may have changed (called once, before any change).
    virtual void OnChange(std::function<void()> changed) = 0;
};

// The one the running window system offers: XKB on X11, else one that never knows.
std::unique_ptr<LockKeySource> MakePlatformLockKeySource();
