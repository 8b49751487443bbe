// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileErrorText.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <regex>

namespace {

// An English word: two Latin small letters in a row (a symbolic name like EXDEV is no word).
bool HasEnglishWord(const std::string& text) {
    // Checks the Russian messages built for failed file operations. FileErrorText names the path
    // and the cause, FolderErrorText blames the containing folder, and FileErrorReason gives the
    // cause alone. The check looks only for runs of Latin small letters. So a symbolic name such
    // as EOVERFLOW, which the text falls back on for a cause with no Russian wording, still
    // passes.
    static const std::regex word("[a-z]{2,}");
    return std::regex_search(text, word);
}

} // namespace

// Whatever the system reports, the user reads Russian, with the file and the cause named.
TEST(FileErrorText, EveryErrnoGivesRussianWithThePathAndACause) {
    const std::string path = "/ПАПКА/Запуск 1";
    // Every number from 1 to 133 is tried, whether or not the system defines it, so unknown
    // numbers must also yield Russian text naming the path.
    for (int error = 1; error < 134; ++error) {
        const std::string text = FileErrorText(error, path);
        EXPECT_NE(text.find(path), std::string::npos) << error << ": " << text;
        EXPECT_FALSE(HasEnglishWord(text)) << error << ": " << text;
        EXPECT_FALSE(HasEnglishWord(FileErrorReason(error))) << error;
        EXPECT_FALSE(HasEnglishWord(FolderErrorText(error, path, "/ПАПКА"))) << error;
    }
}

TEST(FileErrorText, TheCommonCausesInFull) {
    const struct {
        int error;
        std::string text;
    } cases[] = {
        {EACCES, "Доступ к /d/f.txt запрещен: нет прав доступа."},
        {EROFS, "Доступ к /d/f.txt запрещен: файловая система доступна только для чтения."},
        {ENOENT, "/d/f.txt содержит недопустимый путь: файл или папка не найдены."},
        {ENOSPC, "Диск переполнен при обращении к /d/f.txt: нет места на диске."},
        {EIO, "При обращении к /d/f.txt произошла аппаратная ошибка ввода-вывода."},
        {EXDEV, "При обращении к /d/f.txt произошла непредвиденная ошибка: файл на другом "
                "устройстве."},
        {EBADF, "При обращении к /d/f.txt произошла непредвиденная ошибка: дескриптор файла "
                "закрыт или недействителен."},
        {EPIPE, "При обращении к /d/f.txt произошла непредвиденная ошибка: канал закрыт "
                "читающей стороной."},
        {EOVERFLOW, "При обращении к /d/f.txt произошла непредвиденная ошибка: системная ошибка "
                    "EOVERFLOW."},
    };
    // Each case pins the whole sentence; errors with no heading of their own, such as EXDEV, EBADF
    // or EPIPE, take the "unexpected error" form with their cause appended.
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorText(c.error, "/d/f.txt"), c.text) << c.error;
    // For a folder the same error numbers speak of the folder: EACCES of write rights in it,
    // ENOENT of the folder being missing.
    EXPECT_EQ(FolderErrorText(EACCES, "/d/f.txt", "/d"),
              "Файл /d/f.txt не записан: нет прав на запись в папку /d.");
    EXPECT_EQ(FolderErrorText(ENOENT, "/d/f.txt", "/d"),
              "Файл /d/f.txt не записан: папка /d не найдена.");
    EXPECT_EQ(FolderErrorText(EROFS, "/d/f.txt", "/d"),
              "Файл /d/f.txt не записан: папка /d: файловая система доступна только для чтения.");
}
