// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The report a user sees when a file cannot be created, written or read: the document
// framework's usual sentence, in Russian, with the full path and the cause in it.
std::string FileErrorText(int errnoValue, const std::string& path);

// The report when the file itself was never reached because its folder refused a new file
// (missing, not writable): names the file and the folder.
std::string FolderErrorText(int errnoValue, const std::string& path, const std::string& folder);

// Why a file operation failed, as a short Russian phrase for the program's own messages.
std::string FileErrorReason(int errnoValue);
