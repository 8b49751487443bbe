// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

// Only the first "%1" is replaced, and a pattern without one comes back unchanged.
std::string WithPath(const std::string& pattern, const std::string& path) {
    std::string text = pattern;
    if (const auto at = text.find("%1"); at != std::string::npos) {
        text.replace(at, 2, path);
    }
    return text;
}

// The framework's sentence, then what the system said, so the user sees what to fix.
std::string WithReason(const std::string& pattern, const std::string& path, int errnoValue) {
    // E.g. EACCES on /a gives "Доступ к /a запрещен: нет прав доступа."
    return WithPath(pattern, path) + ": " + FileErrorReason(errnoValue) + ".";
}

} // namespace

// Many codes share one sentence, with the reason after it telling them apart; the too-many-files,
// I/O and memory cases carry no reason, since it would repeat the sentence.
std::string FileErrorText(int errnoValue, const std::string& path) {
    switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return WithReason("Доступ к %1 запрещен", path, errnoValue);
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return WithReason("%1 содержит недопустимый путь", path, errnoValue);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WithReason("Диск переполнен при обращении к %1", path, errnoValue);
    case EMFILE:
    case ENFILE:
        return WithPath("Не удалось открыть %1: открыто слишком много файлов.", path);
    case EIO:
        return WithPath("При обращении к %1 произошла аппаратная ошибка ввода-вывода.", path);
    case ENOMEM:
        return WithPath("Недостаточно памяти для работы с файлом %1.", path);
    // Any other code still gets a sentence, with the reason naming the code.
    default:
        return WithReason("При обращении к %1 произошла непредвиденная ошибка", path, errnoValue);
    }
}

// Only missing rights and a missing folder get their own sentence; every other code names the
// folder and the reason.
std::string FolderErrorText(int errnoValue, const std::string& path, const std::string& folder) {
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return "Файл " + path + " не записан: нет прав на запись в папку " + folder + ".";
    case ENOENT:
        return "Файл " + path + " не записан: папка " + folder + " не найдена.";
    default:
        return "Файл " + path + " не записан: папка " + folder + ": " +
               FileErrorReason(errnoValue) + ".";
    }
}

// Some codes share one text, such as EACCES and EPERM, or ENODEV and ENXIO.
std::string FileErrorReason(int errnoValue) {
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return "нет прав доступа";
    case EROFS:
        return "файловая система доступна только для чтения";
    case ENOSPC:
    case EFBIG: // a file-size limit: to the user, as full as a disk
        return "нет места на диске";
    case EDQUOT:
        return "превышена дисковая квота";
    case ENOENT:
        return "файл или папка не найдены";
    case ENOTDIR:
        return "часть пути - не папка";
    case ENAMETOOLONG:
        return "слишком длинное имя";
    case ELOOP:
        return "символические ссылки образуют петлю";
    case EISDIR:
        return "это папка, а не файл";
    case ETXTBSY:
        return "файл занят выполняемой программой";
    case EBUSY:
        return "устройство или ресурс заняты";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    case EIO:
        return "ошибка ввода-вывода";
    case ENOMEM:
        return "недостаточно памяти";
    case EINVAL:
        return "недопустимый аргумент";
    case EXDEV:
        return "файл на другом устройстве";
    case ENODEV:
    case ENXIO:
        return "устройство не найдено";
    case EBADF:
        return "дескриптор файла закрыт или недействителен";
    case EPIPE:
        return "канал закрыт читающей стороной";
    case EAGAIN:
        return "ресурс временно недоступен";
    case ETIMEDOUT:
        return "время ожидания истекло";
    case ECONNRESET:
        return "соединение разорвано";
    default:
        // The system's own text would be English; its symbolic name at least is searchable.
        if (const char* name = ::strerrorname_np(errnoValue); name != nullptr) {
            return "системная ошибка " + std::string(name);
        }
        // A code with no name is shown as its number, e.g. 9999 gives "системная ошибка 9999".
        return "системная ошибка " + std::to_string(errnoValue);
    }
}
