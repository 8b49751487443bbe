// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Whether an export may be written under a name. An export never takes the place of a
// recording: not of the one it is made from (the same file, reached by any name or link), nor
// of any other existing file that is a recording, that is a regular file beginning with the
// recording magic "TVX" (a name ending in .rec0 alone makes nothing a recording). Saving and
// downloading a run are no exports and replace an older recording as before.
enum class ExportTarget {
    Free,             // absent, or a file that is no recording
    TheRecording,     // the file the export is made from
    AnotherRecording, // some other recording file
};

// output: the name to be written; recording: the file the export is made from, empty for a
// run that has no file yet. Follows links; reads at most the magic of a regular file.
ExportTarget CheckExportTarget(const std::string& output, const std::string& recording);

// What to tell the user when the target is refused; names both files (recording may be empty).
std::string ExportTargetRefusal(ExportTarget target, const std::string& output,
                                const std::string& recording);
