// SPDX-License-Identifier: GPL-3.0-or-later
#include "compareui/CompareOutputs.h"

#include "compare/StudyReport.h"
#include "compare/StudyTable.h"

#include <algorithm>
#include <cctype>

// Only the report uses madeAt. The CSV receives just the view's window, not its hidden flags.
std::string CompareOutputBytes(CompareOutput output, const Study& study, const OverlayView& view,
                               const CivilDateTime& madeAt) {
    switch (output) {
    case CompareOutput::Png:
        return OverlayPngBytes(study, view, kOverlayPngSize);
    case CompareOutput::Pdf:
        return OverlayPdfBytes(study, view);
    case CompareOutput::Csv:
        return StudyCsvBytes(study, view.window);
    case CompareOutput::Report:
        return StudyReportPdfBytes(study, view, StudyReportSource{madeAt});
    }
    // Reached only for a value outside the enum, giving empty bytes.
    return {};
}

std::string CompareOutputSuffix(CompareOutput output) {
    switch (output) {
    case CompareOutput::Png:
        return ".png";
    case CompareOutput::Csv:
        return ".csv";
    case CompareOutput::Pdf:
    case CompareOutput::Report:
        return ".pdf";
    }
    return {};
}

std::string CompareOutputFormat(CompareOutput output) {
    switch (output) {
    case CompareOutput::Png:
        return "сравнение, PNG";
    case CompareOutput::Pdf:
        return "график сравнения, PDF";
    case CompareOutput::Report:
        return "отчет исследования, PDF";
    case CompareOutput::Csv:
        break;
    }
    // Csv breaks to this shared return, which also covers values outside the enum.
    return "сравнение, CSV";
}

std::string CompareOutputPath(const std::string& typed, CompareOutput output) {
    const std::string suffix = CompareOutputSuffix(output);
    // Example: "trip.PNG" for PNG lowers its tail to ".png" and is kept. "trip" becomes
    // "trip.png". A name that is only ".png" is not longer than the suffix, so it becomes
    // ".png.png".
    if (typed.size() > suffix.size()) {
        std::string tail = typed.substr(typed.size() - suffix.size());
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (tail == suffix)
            return typed;
    }
    return typed + suffix;
}
