// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "platform/Version.h"

#include <QCommandLineParser>

namespace {

// Single-dash words are read as long options, so "-print-to" works like "--print-to" and "-help"
// like "--help". Only --simulated-logger and --print-to take a value; --print, --version and
// -h/--help are plain switches.
void Describe(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("simulated-logger")}, QString(),
                                        QStringLiteral("path")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("version")}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("print")}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("print-to")}, QString(),
                                        QStringLiteral("printer")));
}

// A value option given last has lost its value.
QString MissingValueError(const QStringList& arguments) {
    // Parsing has failed with no unknown option, so a value option is taken to have lost its
    // value. Only the last argument is checked: "termix a.rec0 --print-to" ends with "--print-to"
    // and gets the printer message. Any other such failure is blamed on --simulated-logger.
    const QString last = arguments.isEmpty() ? QString() : arguments.back();
    if (last == QStringLiteral("--print-to") || last == QStringLiteral("-print-to"))
        return QStringLiteral("Параметру --print-to нужно имя принтера.");
    return QStringLiteral("Параметру --simulated-logger нужен путь к файлу.");
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    QCommandLineParser parser;
    Describe(parser);
    // parse() fails on an unknown option or on a value option with no value. Only the first
    // unknown name is reported, and no other field is filled in.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        result.error = unknown.isEmpty()
                           ? MissingValueError(arguments)
                           : QStringLiteral("Неизвестный параметр: %1").arg(unknown.front());
        return result;
    }
    // isSet matches any of an option's names, so "-h" counts here as well.
    result.help = parser.isSet(QStringLiteral("help"));
    result.version = parser.isSet(QStringLiteral("version"));
    result.simulatedLogger = parser.value(QStringLiteral("simulated-logger"));
    // positionalArguments leaves out arguments[0], the program's name, so only files remain.
    const QStringList files = parser.positionalArguments();
    // With two or more files, error is set and file stays empty. The switches are still read so
    // that help and version are filled in.
    if (files.size() > 1)
        result.error = QStringLiteral("Можно открыть только один файл.");
    else if (!files.isEmpty())
        result.file = files.front();
    const bool printDefault = parser.isSet(QStringLiteral("print"));
    const bool printTo = parser.isSet(QStringLiteral("print-to"));
    // Either option asks for a print. An empty printer means the default printer.
    result.print = printDefault || printTo;
    result.printer = parser.value(QStringLiteral("print-to"));
    // The print checks run only when nothing has failed, neither --help nor --version is given,
    // and a print is asked for. So "--help --print --print-to X" returns help with no error.
    if (!result.error.isEmpty() || result.help || result.version || !result.print)
        return result;
    // The checks run in this order, and only the first that fails is reported: both options given,
    // then an empty printer name given to --print-to, then no file to print.
    if (printDefault && printTo)
        result.error = QStringLiteral("Укажите только один из параметров --print и --print-to.");
    else if (printTo && result.printer.isEmpty())
        result.error = QStringLiteral("Параметру --print-to нужно имя принтера.");
    else if (result.file.isEmpty())
        result.error = QStringLiteral("Для печати нужен файл записи.");
    return result;
}

// %1 becomes the program name the caller passes in. The text lists the exit codes.
QString CommandLineHelpText(const QString& program) {
    return QStringLiteral(
               "Использование: %1 [параметры] [ФАЙЛ]\n"
               "Конфигуратор ВЕЛТА Термикс-Т: настройка логгера температуры, загрузка и "
               "просмотр записей (*.rec0).\n"
               "\n"
               "Параметры:\n"
               "  --simulated-logger ПУТЬ  работать с образом памяти логгера из файла ПУТЬ\n"
               "                           вместо устройства USB\n"
               "  --print                  напечатать ФАЙЛ на принтере по умолчанию и выйти\n"
               "  --print-to ПРИНТЕР       напечатать ФАЙЛ на принтере ПРИНТЕР и выйти\n"
               "  -h, --help               показать эту справку и выйти\n"
               "  --version                показать версию программы и выйти\n"
               "\n"
               "ФАЙЛ — запись (*.rec0), которую нужно открыть.\n"
               "Код выхода: 0 успех, 1 файл не открыт или в нем нет записи, 2 неверные\n"
               "параметры, 3 принтер не найден, 4 печать не удалась (причина в stderr).\n")
        .arg(program);
}

QString CommandLineVersionText() {
    return QStringLiteral("termix %1\n").arg(QString::fromUtf8(kTermixVersion));
}
