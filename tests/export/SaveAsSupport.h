// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppFixture.h"
#include "app/MainFrame.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "export/SaveAsDialog.h"
#include "platform/CivilTime.h"
#include "platform/CommandIds.h"

#include <QImage>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// Answers the save dialog from a queue (cancel when empty) and remembers how it was opened.
class FakeSaveDialog final : public SaveAsDialog {
public:
    std::optional<SaveAsChoice> AskSavePath(QWidget* parent, const SaveAsChoice& start) override {
        parents.push_back(parent);
        starts.push_back(start);
        if (answers.empty())
            return std::nullopt;
        const std::optional<SaveAsChoice> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<SaveAsChoice>> answers;
    std::vector<QWidget*> parents;
    std::vector<SaveAsChoice> starts;
};

// The PC's clock standing still, so the summary's foot is known.
class SaveAsClock final : public Clock {
public:
    CivilDateTime Now() const override { return {2026, 12, 1, 9, 30, 15}; }
};

// The application with a recording of n samples open, the save dialog scripted, the system
// language and the screen's device pixels chosen by the test.
class SaveAsFixture : public AppFixture {
protected:
    void Open(int n) {
        AppEnvironment env = Environment();
        env.saveAsDialog = &saveDialog;
        env.clock = &clock;
        env.screenPixels = screenPixels;
        env.systemLanguage = [this] {
            ++languageReads;
            return language;
        };
        app = std::make_unique<CDataLoggerApp>(std::move(env));
        QStringList arguments{QStringLiteral("termix")};
        if (n > 0)
            arguments << QString::fromStdString(WriteRecording(dir / "run.rec0", n));
        ASSERT_TRUE(app->InitInstance(ParseCommandLine(arguments)));
    }

    // One save-as through the menu command with the dialog answering path and type.
    void SaveAs(const std::filesystem::path& path, SaveFileType type) {
        saveDialog.answers.push_back(SaveAsChoice{QString::fromStdString(path.string()), type});
        ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS));
    }

    // Zooms to samples first ... last on the whole run's temperature axis.
    void Zoom(int first, int last) {
        CDataLoggerDoc& doc = app->Document();
        const ChartWindow whole = doc.Window();
        doc.PushZoom(first, last, whole.top, whole.bottom);
        app->View()->InvalidateChart();
    }

    FakeSaveDialog saveDialog;
    SaveAsClock clock;
    QSize screenPixels{1023, 700};
    int language = 1049;
    int languageReads = 0;
};

inline std::string FileBytes(const std::filesystem::path& path) {
    const auto bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

inline QImage DecodedBitmap(const std::string& bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()), "BMP")
        .convertToFormat(QImage::Format_RGB32);
}
