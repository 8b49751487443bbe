// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

// The save dialog's file types, numbered as the dialog counts them.
enum class SaveFileType : int {
    Text = 1,
    Bitmap = 2,
    Excel = 3,
    All = 4,
    Pdf = 5, // the one-page summary
    Csv = 6, // the samples for data tools
    Png = 7, // the bitmap's picture, compressed
};

inline constexpr const char* kSaveDialogTitle = "Сохранить как";
inline constexpr const char* kSaveInitialName = "Логгер1";
// The types in dialog order; the first is selected when the dialog opens.
inline constexpr std::array<const char*, 7> kSaveFileTypes = {
    "Text Files(*.txt)", "Bitmap Files(*.bmp)", "Excel Files(*.xls)", "All Files(*.*)",
    "PDF Files(*.pdf)",  "CSV Files(*.csv)",    "PNG Files(*.png)"};

// The path written for the path chosen in the dialog: types 1 to 3 append their extension
// unless it stands anywhere in the path already (case-sensitive); type 4 keeps the path as
// typed. Types 5 to 7 append theirs unless the file's name already ends in it, in any case.
std::string CompleteSavePath(const std::string& chosen, SaveFileType type);

// Only the bitmap type draws the chart; types 1, 3 and 4 write the text report.
inline bool WritesBitmap(SaveFileType type) {
    return type == SaveFileType::Bitmap;
}

// The question before an existing file is replaced; name is the file's name without folder.
std::string ReplaceQuestion(const std::string& name);
