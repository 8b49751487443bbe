// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SavePath.h"

#include <algorithm>
#include <cctype>

namespace {

// The newer types look only at the file's own name: "run.PDF" is complete, "a.pdf/run" is not.
std::string WithEnding(const std::string& chosen, const std::string& extension) {
    // Only '/' counts as a folder separator here; the name is whatever follows the last one, or
    // the whole path.
    const std::size_t slash = chosen.rfind('/');
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    // The name must be strictly longer than the extension, so a name that is just ".pdf" still
    // gets ".pdf" added. The comparison runs from the end and lowers only the name's characters,
    // so it relies on the extension being written in lower case.
    const bool ends =
        name.size() > extension.size() &&
        std::equal(extension.rbegin(), extension.rend(), name.rbegin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    return ends ? chosen : chosen + extension;
}

} // namespace

// Example: "notes.txt.old" as Text stays as typed, because ".txt" appears in it, while
// "Report.TXT" becomes "Report.TXT.txt".
std::string CompleteSavePath(const std::string& chosen, SaveFileType type) {
    const char* extension = nullptr;
    switch (type) {
    case SaveFileType::Text:
        extension = ".txt";
        break;
    case SaveFileType::Bitmap:
        extension = ".bmp";
        break;
    case SaveFileType::Excel:
        extension = ".xls";
        break;
    case SaveFileType::All:
        return chosen;
    case SaveFileType::Pdf:
        return WithEnding(chosen, ".pdf");
    case SaveFileType::Csv:
        return WithEnding(chosen, ".csv");
    case SaveFileType::Png:
        return WithEnding(chosen, ".png");
    }
    // Types 1 to 3 reach this point. Their test is a plain substring search over the whole path,
    // folders included.
    if (extension == nullptr || chosen.find(extension) != std::string::npos) {
        return chosen;
    }
    return chosen + extension;
}

// Gives the file's name, then the question on a line of its own.
std::string ReplaceQuestion(const std::string& name) {
    return name + " уже существует.\nВы хотите заменить его?";
}
