// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LockKeys.h"

#include "app/X11LockKeys.h"

namespace {

// The fallback source: Read always reports an unknown state and the change callback is dropped, so
// the panes stay grey.
class UnknownLockKeys final : public LockKeySource {
public:
    std::optional<LockKeyState> Read() override { return std::nullopt; }
    void OnChange(std::function<void()>) override {}
};

} // namespace

std::unique_ptr<LockKeySource> MakePlatformLockKeySource() {
    // A null result, where X11 offers no source, falls through to the unknown one.
    if (std::unique_ptr<LockKeySource> x11 = MakeX11LockKeySource())
        return x11;
    return std::make_unique<UnknownLockKeys>();
}
