// SPDX-License-Identifier: GPL-3.0-or-later
// A write that fails part-way or is not allowed leaves an older file whole, no temporary file
// behind, and the user is told (the report as the file error, the bitmap too).
#include "SaveAsSupport.h"
#include "export/ChartExport.h"
#include "export/TextReport.h"
#include "support/Privileges.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveFailureTest : public SaveAsFixture {};

} // namespace

TEST_F(SaveFailureTest, AFullDiskKeepsTheOldReportAndBitmapAndShowsTheFileError) {
    Open(400);
    const fs::path out = dir / "out";
    fs::create_directory(out);
    WriteAll(out / "run.txt", "old report");
    WriteAll(out / "run.bmp", "old bitmap");
    boxes.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    {
        const FileSizeLimit limit(4096);
        SaveAs(out / "run", SaveFileType::Text);
        SaveAs(out / "run", SaveFileType::Bitmap);
    }
    EXPECT_EQ(FileBytes(out / "run.txt"), "old report");
    EXPECT_EQ(FileBytes(out / "run.bmp"), "old bitmap");
    EXPECT_EQ(Names(out), (std::vector<std::string>{"run.bmp", "run.txt"}));
    ASSERT_EQ(boxes.shown.size(), 4U); // two questions, two errors
    EXPECT_EQ(boxes.shown[1].text, "Диск переполнен при обращении к " + (out / "run.txt").string() +
                                       ": нет места на диске.");
    EXPECT_EQ(boxes.shown[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[3].text, "Диск переполнен при обращении к " + (out / "run.bmp").string() +
                                       ": нет места на диске.");
}

// The folder lets anyone rename over the files, but the files are read-only: the writes must
// not get round that. Root may write anything, so the writing runs as "nobody".
TEST_F(SaveFailureTest, ReadOnlyReportAndBitmapAreNotReplaced) {
    Open(40);
    const fs::path out = dir / "out";
    fs::create_directory(out);
    ::chmod(out.c_str(), 0777);
    WriteAll(out / "run.txt", "old report");
    WriteAll(out / "run.bmp", "old bitmap");
    ::chmod((out / "run.txt").c_str(), 0444);
    ::chmod((out / "run.bmp").c_str(), 0444);
    const QImage picture = RenderChartBitmap(app->Document(), app->View()->Settings(), {300, 200});
    const CDataLoggerDoc& doc = app->Document();

    EXPECT_EQ(RunUnprivileged([&] {
                  const FileWriteResult report = WriteTextReport(out / "run.txt", doc, 1049);
                  const FileWriteResult bitmap = WriteBitmapFile(picture, out / "run.bmp");
                  const bool denied = report.error == EACCES && bitmap.error == EACCES &&
                                      FileWriteMessage(report, "/r.txt") ==
                                          "Доступ к /r.txt запрещен: нет прав доступа.";
                  return denied ? 0 : 1;
              }),
              0);
    EXPECT_EQ(FileBytes(out / "run.txt"), "old report");
    EXPECT_EQ(FileBytes(out / "run.bmp"), "old bitmap");
    EXPECT_EQ(Names(out), (std::vector<std::string>{"run.bmp", "run.txt"}));
}

// A picture whose pixels cannot be allocated (here one wider than Qt's images go, the same
// null picture a failed malloc gives) is reported, and the older bitmap stays whole.
TEST_F(SaveFailureTest, ABitmapThatCannotBeAllocatedKeepsTheOldFileAndIsReported) {
    screenPixels = QSize(70'000'000, 2);
    Open(400);
    WriteAll(dir / "run.bmp", "old bitmap");
    boxes.answers = {MessageAnswer::Yes};
    SaveAs(dir / "run", SaveFileType::Bitmap);
    EXPECT_EQ(FileBytes(dir / "run.bmp"), "old bitmap");
    ASSERT_EQ(boxes.shown.size(), 2U);
    EXPECT_EQ(boxes.shown[1].text,
              "Недостаточно памяти для работы с файлом " + (dir / "run.bmp").string() + ".");
    EXPECT_EQ(boxes.shown[1].icon, MessageIcon::Warning);

    const QImage none = RenderChartBitmap(app->Document(), app->View()->Settings(), screenPixels);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(WritePngFile(none, dir / "run.png").error, ENOMEM);
    EXPECT_EQ(PngFileBytes(none), "");
    EXPECT_FALSE(fs::exists(dir / "run.png"));
}
