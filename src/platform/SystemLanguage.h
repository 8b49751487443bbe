// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's default language identifier, from the system locale.
int SystemLanguageId();
