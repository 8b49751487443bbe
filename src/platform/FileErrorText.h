// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The report a user sees when a file cannot be created, written or read: the cause, with the
// full path in it, in the document framework's usual wording.
std::string FileErrorText(int errnoValue, const std::string& path);

// Why a file operation failed, as a short Russian phrase for the program's own messages.
std::string FileErrorReason(int errnoValue);
