// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/LockKeys.h"

// The lock keys' lights through the X server's keyboard extension (XKB); the server's
// indicator events say when they change, whichever window has the focus. Null when the
// application does not run on X11 or the server has no XKB.
std::unique_ptr<LockKeySource> MakeX11LockKeySource();
