// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliArgs.h"

#include "cli/ArgParser.h"
#include "platform/Version.h"
#include "setup/SetupRules.h"
#include "setup/SetupTables.h"

#include <charconv>

namespace {

// Accepts only decimal digits filling the whole string. from_chars refuses a sign, leading blanks
// or a value above 4,294,967,295, and the end check refuses trailing text, as in "12x".
std::optional<std::uint32_t> PlainNumber(const std::string& s) {
    std::uint32_t v = 0;
    const auto* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || p != end) {
        return std::nullopt;
    }
    return v;
}

// The same list appears in error messages and in the usage text, so both follow kPeriodChoices.
std::string PeriodList() {
    std::string list;
    for (const auto& c : kPeriodChoices) {
        list += (list.empty() ? "" : ", ") + std::to_string(c.periodSec);
    }
    return list;
}

std::string PointsList() {
    std::string list;
    for (const auto n : kPointChoices) {
        list += (list.empty() ? "" : ", ") + std::to_string(n);
    }
    return list;
}

// A result with no command and the error text.
ParsedArgs Fail(std::string error) {
    return {std::nullopt, std::move(error)};
}

std::string BadValue(const std::string& value, const std::string& option,
                     const std::string& allowed) {
    return "неверное значение " + Quoted(value) + " для " + option + " (допустимо: " + allowed +
           ")";
}

// -o is required. If it is given more than once, the last value wins.
ParsedArgs ParseDownload(Parser& p) {
    DownloadCommand cmd;
    bool haveOutput = false;
    while (!p.Done()) {
        const Arg a = p.Next();
        if (a.name == "-o" || a.name == "--output") {
            const auto v = p.Value(a);
            if (!v) {
                return Fail(p.m_error);
            }
            if (v->empty()) {
                return Fail("пустое имя файла для " + a.name);
            }
            cmd.output = *v;
            haveOutput = true;
        } else {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды download");
        }
    }
    if (!haveOutput) {
        return Fail("команде download нужен файл: -o FILE");
    }
    return {cmd, {}};
}

// Value options are recognised before their value is taken, so an unknown option is refused
// without swallowing the argument after it. Only --name is required; other settings keep the
// command's defaults.
ParsedArgs ParseConfigure(Parser& p) {
    ConfigureCommand cmd;
    bool haveName = false;
    while (!p.Done()) {
        const Arg a = p.Next();
        if (a.name == "--led" || a.name == "--no-led") {
            if (a.inlineValue) {
                return Fail(SwitchError(a));
            }
            // Whichever of --led and --no-led comes last wins.
            cmd.ledAlarm = a.name == "--led";
            continue;
        }
        if (a.name == "--erase") {
            if (a.inlineValue) {
                return Fail(SwitchError(a));
            }
            cmd.erase = true;
            continue;
        }
        const bool known = a.name == "--name" || a.name == "--period" || a.name == "--samples" ||
                           a.name == "--start" || a.name == "--unit" || a.name == "--low" ||
                           a.name == "--high" || a.name == "--flash";
        if (!known) {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды configure");
        }
        const auto v = p.Value(a);
        if (!v) {
            return Fail(p.m_error);
        }
        if (a.name == "--name") {
            cmd.name = *v;
            haveName = true;
        } else if (a.name == "--period") {
            const auto n = PlainNumber(*v);
            // The command stores the index of the chosen period, not its seconds. A negative index
            // means the period is not one offered.
            const int index = n ? PeriodIndex(*n) : -1;
            if (index < 0) {
                return Fail(BadValue(*v, a.name, "секунды " + PeriodList()));
            }
            cmd.sampleRate = index;
        } else if (a.name == "--samples") {
            const auto n = PlainNumber(*v);
            const int index = n ? PointsIndex(*n) : -1;
            if (index < 0) {
                return Fail(BadValue(*v, a.name, PointsList()));
            }
            cmd.samplePoint = index;
        } else if (a.name == "--start") {
            if (*v != "button" && *v != "now") {
                return Fail(BadValue(*v, a.name, "button, now"));
            }
            // "now" is stored as 1 and "button" as 0.
            cmd.startMode = *v == "now" ? 1 : 0;
        } else if (a.name == "--unit") {
            if (*v != "C" && *v != "F") {
                return Fail(BadValue(*v, a.name, "C, F"));
            }
            cmd.tempUnit = *v == "F" ? 1 : 0;
        } else if (a.name == "--low" || a.name == "--high") {
            if (!LimitTextAccepted(*v)) {
                return Fail(BadValue(*v, a.name,
                                     "целое число, не более 4 символов, знак «-» только первым"));
            }
            (a.name == "--low" ? cmd.tempLow : cmd.tempHigh) = *v;
        } else if (a.name == "--flash") {
            if (*v != "10" && *v != "20" && *v != "30") {
                return Fail(BadValue(*v, a.name, "10, 20, 30"));
            }
            // 10 maps to 0, 20 to 1 and 30 to 2.
            cmd.flashCycle = *v == "10" ? 0 : *v == "20" ? 1 : 2;
        }
    }
    if (!haveName) {
        return Fail("команде configure нужно имя логгера: --name TEXT");
    }
    return {cmd, {}};
}

ParsedArgs ParseInfo(Parser& p) {
    InfoCommand cmd;
    bool havePath = false;
    while (!p.Done()) {
        const Arg a = p.Next();
        if (a.name == "--json") {
            if (a.inlineValue) {
                return Fail(SwitchError(a));
            }
            cmd.json = true;
        } else if (!a.name.empty() && a.name[0] == '-' && a.name != "-") {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды info");
        } else if (havePath) {
            return Fail("лишний аргумент " + Quoted(a.name) + ": команде info нужен один файл");
        } else {
            cmd.path = a.name;
            havePath = true;
        }
    }
    // Also refuses a path given as an empty argument.
    if (!havePath || cmd.path.empty()) {
        return Fail("команде info нужен файл записи: info FILE");
    }
    return {cmd, {}};
}

// A whole number from 1 to max.
std::optional<int> NumberInRange(const std::string& s, std::uint32_t max) {
    // Zero and values above max are refused. max never exceeds 0x7FFFFFFF here, so the cast to int
    // keeps the value.
    const auto n = PlainNumber(s);
    if (!n || *n < 1 || *n > max) {
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

// Lowers ASCII letters only; bytes of other characters are left as they are.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// The extension of the output's file name in lower case, from its last dot on; a name that
// only begins with a dot (".pdf") has none, as in the save dialog.
std::string ExtensionOf(const std::string& output) {
    // Only '/' separates folders. For example, "out/G.PNG" gives ".png", while "dir.v2/plot" gives
    // nothing because the dot lies before the name. A dot at the start of the name, as in ".pdf",
    // also gives nothing.
    const auto slash = output.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = output.rfind('.');
    if (dot == std::string::npos || dot <= nameAt) {
        return {};
    }
    return Lower(output.substr(dot));
}

std::string UnknownFormat(const std::string& output, const std::string& command,
                          const std::string& accepted) {
    return "формат файла " + Quoted(output) + " не известен команде " + command +
           ": имя должно кончаться на " + accepted;
}

std::optional<ExportFormat> FormatOf(const std::string& output) {
    const std::string extension = ExtensionOf(output);
    if (extension == ".bmp") {
        return ExportFormat::Bmp;
    }
    if (extension == ".png") {
        return ExportFormat::Png;
    }
    if (extension == ".pdf") {
        return ExportFormat::Pdf;
    }
    return std::nullopt;
}

// Below 10 kJ/mol the mean kinetic temperature is barely weighted, above 500 it is the
// maximum; neither is a reaction rate a cold chain is judged by.
constexpr double kMinActivationEnergy = 10;
constexpr double kMaxActivationEnergy = 500;

// Keep this text in step with the two constants above.
std::string ActivationEnergyRange() {
    return "энергия активации от 10 до 500 кДж/моль, например 83.144";
}

// A plain decimal number (no sign, blank, hexadecimal or infinity) within the range.
std::optional<double> ActivationEnergy(const std::string& s) {
    // general format refuses hexadecimal and leading blanks, but allows an exponent, so "1e2"
    // reads as 100. A sign, infinity or NaN that from_chars accepts is refused by the range check,
    // which is written negated so that NaN fails too.
    double kj = 0;
    const auto* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, kj, std::chars_format::general);
    if (s.empty() || ec != std::errc() || p != end ||
        !(kj >= kMinActivationEnergy && kj <= kMaxActivationEnergy)) {
        return std::nullopt;
    }
    return kj;
}

// The largest value that fits an int, so NumberInRange can cast it.
constexpr std::uint32_t kMaxSampleNumber = 0x7FFFFFFF;
constexpr std::uint32_t kMaxPictureSide = 10000;

// The options report and export share: the recording, -o, --first, --last. Returns false when
// the option is none of them; error is set when it is one of them but wrong.
struct FileArgs {
    std::string path;
    bool havePath = false;
    std::string output;
    bool haveOutput = false;
    // first and last stay unset when not given, which means the whole recording.
    SampleRange range;
};

// Returns true whenever it took the argument, even if error was set. It returns false only for an
// option it does not know, which is left to the command. Any word not starting with '-', and a
// lone "-", counts as the recording.
bool ParseFileArg(Parser& p, const Arg& a, const std::string& command, FileArgs& args,
                  std::string& error) {
    if (a.name == "-o" || a.name == "--output") {
        const auto v = p.Value(a);
        if (!v) {
            error = p.m_error;
        } else if (v->empty()) {
            error = "пустое имя файла для " + a.name;
        } else {
            args.output = *v;
            args.haveOutput = true;
        }
        return true;
    }
    if (a.name == "--first" || a.name == "--last") {
        const auto v = p.Value(a);
        if (!v) {
            error = p.m_error;
            return true;
        }
        const auto n = NumberInRange(*v, kMaxSampleNumber);
        if (!n) {
            error = BadValue(*v, a.name, "номер значения от 1");
            return true;
        }
        (a.name == "--first" ? args.range.first : args.range.last) = *n;
        return true;
    }
    if (!a.name.empty() && a.name[0] == '-' && a.name != "-") {
        return false;
    }
    if (args.havePath) {
        error = "лишний аргумент " + Quoted(a.name) + ": команде " + command +
                " нужен один файл записи";
    } else {
        args.path = a.name;
        args.havePath = true;
    }
    return true;
}

// Checks, in order: the recording is present and not empty, the output is present, and --first is
// not after --last. An equal first and last pass. An empty result means all is well.
std::string CheckFileArgs(const FileArgs& args, const std::string& command) {
    if (!args.havePath || args.path.empty()) {
        return "команде " + command + " нужен файл записи: " + command + " FILE -o OUT";
    }
    if (!args.haveOutput) {
        return "команде " + command + " нужен выходной файл: -o OUT";
    }
    if (args.range.first && args.range.last && *args.range.first > *args.range.last) {
        return "--first " + std::to_string(*args.range.first) + " больше --last " +
               std::to_string(*args.range.last);
    }
    return {};
}

ParsedArgs ParseReport(Parser& p) {
    FileArgs args;
    ReportCommand cmd;
    while (!p.Done()) {
        const Arg a = p.Next();
        std::string error;
        if (ParseFileArg(p, a, "report", args, error)) {
            if (!error.empty()) {
                return Fail(error);
            }
        } else if (a.name == "--lang") {
            const auto v = p.Value(a);
            if (!v) {
                return Fail(p.m_error);
            }
            // A language id from 1 to 65535.
            const auto id = NumberInRange(*v, 0xFFFF);
            if (!id) {
                return Fail(BadValue(*v, a.name, "код языка Windows, например 1049 или 1033"));
            }
            cmd.languageId = *id;
        } else {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды report");
        }
    }
    if (const std::string error = CheckFileArgs(args, "report"); !error.empty()) {
        return Fail(error);
    }
    cmd.path = args.path;
    cmd.output = args.output;
    cmd.range = args.range;
    const std::string extension = ExtensionOf(cmd.output);
    // .txt and .xls give the same output; only .csv sets a different form. The extension is
    // checked only after the shared checks pass.
    if (extension != ".txt" && extension != ".xls" && extension != ".csv") {
        return Fail(UnknownFormat(cmd.output, "report", ".txt, .xls или .csv"));
    }
    cmd.csv = extension == ".csv";
    return {cmd, {}};
}

ParsedArgs ParseSummary(Parser& p) {
    FileArgs args;
    while (!p.Done()) {
        const Arg a = p.Next();
        std::string error;
        if (!ParseFileArg(p, a, "summary", args, error)) {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды summary");
        }
        if (!error.empty()) {
            return Fail(error);
        }
    }
    if (const std::string error = CheckFileArgs(args, "summary"); !error.empty()) {
        return Fail(error);
    }
    if (ExtensionOf(args.output) != ".pdf") {
        return Fail(UnknownFormat(args.output, "summary", ".pdf"));
    }
    return {SummaryCommand{args.path, args.output, args.range}, {}};
}

ParsedArgs ParseStats(Parser& p) {
    FileArgs args;
    StatsCommand cmd;
    while (!p.Done()) {
        const Arg a = p.Next();
        std::string error;
        // -o and --output are kept from ParseFileArg, so stats reports them as unknown arguments.
        if (a.name != "-o" && a.name != "--output" && ParseFileArg(p, a, "stats", args, error)) {
            if (!error.empty()) {
                return Fail(error);
            }
        } else if (a.name == "--json") {
            if (a.inlineValue) {
                return Fail(SwitchError(a));
            }
            cmd.json = true;
        } else if (a.name == "--activation-energy") {
            const auto v = p.Value(a);
            if (!v) {
                return Fail(p.m_error);
            }
            const auto kj = ActivationEnergy(*v);
            if (!kj) {
                return Fail(BadValue(*v, a.name, ActivationEnergyRange()));
            }
            cmd.activationEnergy = *kj;
        } else {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды stats");
        }
    }
    // Set so that CheckFileArgs does not ask for an output file.
    args.haveOutput = true; // stats writes to standard output
    if (const std::string error = CheckFileArgs(args, "stats"); !error.empty()) {
        return Fail(error);
    }
    cmd.path = args.path;
    cmd.range = args.range;
    return {cmd, {}};
}

ParsedArgs ParseExport(Parser& p) {
    FileArgs args;
    ExportCommand cmd;
    bool haveSize = false;
    while (!p.Done()) {
        const Arg a = p.Next();
        std::string error;
        if (ParseFileArg(p, a, "export", args, error)) {
            if (!error.empty()) {
                return Fail(error);
            }
        } else if (a.name == "--size") {
            const auto v = p.Value(a);
            if (!v) {
                return Fail(p.m_error);
            }
            // Splits at the first lowercase 'x'. "1920x1080x2" fails because "1080x2" is not a
            // number, and "x1080" fails on its empty width.
            const auto x = v->find('x');
            const auto w = x == std::string::npos ? std::nullopt
                                                  : NumberInRange(v->substr(0, x), kMaxPictureSide);
            const auto h = x == std::string::npos
                               ? std::nullopt
                               : NumberInRange(v->substr(x + 1), kMaxPictureSide);
            if (!w || !h) {
                return Fail(BadValue(*v, a.name,
                                     "ШИРИНАxВЫСОТА в пикселях, от 1 до " +
                                         std::to_string(kMaxPictureSide) + ", например 1920x1080"));
            }
            cmd.width = *w;
            cmd.height = *h;
            haveSize = true;
        } else if (a.name == "--scheme") {
            const auto v = p.Value(a);
            if (!v) {
                return Fail(p.m_error);
            }
            // Exactly one digit from 0 to 3.
            if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '3') {
                return Fail(BadValue(*v, a.name, "0, 1, 2, 3"));
            }
            cmd.scheme = (*v)[0] - '0';
        } else {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды export");
        }
    }
    if (const std::string error = CheckFileArgs(args, "export"); !error.empty()) {
        return Fail(error);
    }
    const auto format = FormatOf(args.output);
    if (!format) {
        return Fail(UnknownFormat(args.output, "export", ".bmp, .png или .pdf"));
    }
    // Without --size, the width and height stay at the command's defaults.
    if (*format == ExportFormat::Pdf && haveSize) {
        return Fail("--size задает размер рисунка; страница PDF всегда A4");
    }
    cmd.path = args.path;
    cmd.output = args.output;
    cmd.format = *format;
    cmd.range = args.range;
    return {cmd, {}};
}

ParsedArgs ParseDoctor(Parser& p) {
    DoctorCommand cmd;
    while (!p.Done()) {
        const Arg a = p.Next();
        if (a.name == "--json") {
            if (a.inlineValue) {
                return Fail(SwitchError(a));
            }
            cmd.json = true;
        } else {
            return Fail("неизвестный аргумент " + Quoted(a.name) + " команды doctor");
        }
    }
    return {cmd, {}};
}

} // namespace

// --help or -h anywhere wins, even as the value of an option or after bad arguments. --version
// counts only as the first argument and must stand alone. Otherwise the first argument names the
// command, and archive and compare parse the rest with their own parsers.
ParsedArgs ParseCliArgs(const std::vector<std::string>& args) {
    if (args.empty()) {
        return Fail("не указана команда");
    }
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            return {HelpCommand{}, {}};
        }
    }
    if (args.front() == "--version") {
        if (args.size() > 1) {
            return Fail("после --version аргументы не нужны");
        }
        return {VersionCommand{}, {}};
    }
    Parser p(args);
    const std::string command = p.Next().name;
    if (command == "download") {
        return ParseDownload(p);
    }
    if (command == "configure") {
        return ParseConfigure(p);
    }
    if (command == "info") {
        return ParseInfo(p);
    }
    if (command == "report") {
        return ParseReport(p);
    }
    if (command == "export") {
        return ParseExport(p);
    }
    if (command == "stats") {
        return ParseStats(p);
    }
    if (command == "doctor") {
        return ParseDoctor(p);
    }
    if (command == "summary") {
        return ParseSummary(p);
    }
    if (command == "archive") {
        // The archive parser returns either an error text or the parsed command.
        auto archive = ParseArchiveArgs(std::vector<std::string>(args.begin() + 1, args.end()));
        if (auto* error = std::get_if<std::string>(&archive)) {
            return Fail(std::move(*error));
        }
        return {std::get<ArchiveCommand>(std::move(archive)), {}};
    }
    if (command == "compare") {
        auto compare = ParseCompareArgs(std::vector<std::string>(args.begin() + 1, args.end()));
        if (auto* error = std::get_if<std::string>(&compare)) {
            return Fail(std::move(*error));
        }
        return {std::get<CompareCommand>(std::move(compare)), {}};
    }
    return Fail("неизвестная команда " + Quoted(command));
}

// The period and sample-count lists come from the same tables the parser checks against. The
// archive and compare sections come from their own parsers' usage text.
std::string UsageText() {
    return "Использование: termix-cli КОМАНДА [ПАРАМЕТРЫ]\n"
           "\n"
           "  download -o FILE\n"
           "      Загрузить данные из логгера и сохранить запись в FILE\n"
           "      (к имени без \".rec0\" добавляется \".rec0\").\n"
           "\n"
           "  configure --name TEXT [--period SEC] [--samples N] [--start button|now]\n"
           "            [--unit C|F] [--low N] [--high N] [--led | --no-led] [--flash 10|20|30]\n"
           "            [--erase]\n"
           "      Записать настройки в логгер. Не указанные значения берутся из последней\n"
           "      успешной настройки (loggerconfig.ini), часы логгера ставятся по ПК.\n"
           "      Настройка стирает память логгера: если в ней есть значения, команда\n"
           "      отказывается (код 1), пока не указан --erase.\n"
           "      SEC: " +
           PeriodList() +
           "\n"
           "      N (--samples): " +
           PointsList() +
           "\n"
           "      --low, --high: аварийные границы в целых градусах выбранных единиц.\n"
           "\n"
           "  info FILE [--json]\n"
           "      Показать сведения о файле записи (.rec0).\n"
           "\n"
           "  report FILE -o OUT.txt|OUT.xls|OUT.csv [--first N] [--last N] [--lang ID]\n"
           "      Записать текстовый отчет о значениях N...M записи FILE в OUT (UTF-16,\n"
           "      столбцы через табуляцию; под именем .xls - те же байты). По умолчанию - вся\n"
           "      запись. ID - код языка Windows (1049: десятичная запятая, 1033: точка);\n"
           "      по умолчанию - язык системы. Под именем .csv - таблица CSV (UTF-8,\n"
           "      index,time,temperature_C или _F; время ISO 8601, десятичная точка).\n"
           "\n"
           "  export FILE -o OUT [--size WxH] [--scheme 0-3] [--first N] [--last N]\n"
           "      Записать график в OUT; формат по имени: .bmp (24 бита), .png или .pdf\n"
           "      (страница A4, альбомная, векторная). Размер рисунка по умолчанию 1920x1080.\n"
           "      Настройки вида - из \"VIEW CONFIG\" в loggerconfig.ini, как в окне;\n"
           "      --scheme выбирает цветовую схему.\n"
           "\n"
           "  stats FILE [--first N] [--last N] [--json] [--activation-energy KJ_PER_MOL]\n"
           "      Статистика значений N...M: минимум, максимум, среднее, стандартное\n"
           "      отклонение, средняя кинетическая температура (по умолчанию 83.145 кДж/моль,\n"
           "      допустимо от 10 до 500), время за границами и список выходов за границы.\n"
           "\n"
           "  doctor [--json]\n"
           "      Проверить, почему логгер недоступен: устройство на шине USB, права,\n"
           "      драйвер ядра, правило udev, сеанс; назвать команду, которая исправит\n"
           "      первую проблему. Код выхода 0, если логгером можно пользоваться.\n"
           "\n"
           "  summary FILE -o OUT.pdf [--first N] [--last N]\n"
           "      Записать сводку значений N...M на одну страницу PDF (A4, книжная): сведения\n"
           "      о записи и SHA-256 файла, статистика, график, самые долгие выходы за границы.\n"
           "\n" +
           ArchiveUsageText() + CompareUsageText() +
           "  --help\n"
           "      Эта справка.\n"
           "\n"
           "  --version\n"
           "      Название программы и ее версия.\n"
           "\n"
           "Без логгера: TERMIX_SIMULATED_LOGGER=ОБРАЗ подставляет образ памяти логгера.\n"
           "TERMIX_USB_TRACE=ФАЙЛ дописывает в ФАЙЛ каждый обмен с логгером по USB.\n"
           "Экспорт (report, export, summary) не записывается поверх файла записи .rec0.\n"
           "Код выхода: 0 успех, 1 ошибка, 2 неверные аргументы (также номера значений вне\n"
           "записи и выходной файл, который является записью), 3 (configure) логгер\n"
           "настроен, но настройки не сохранены в loggerconfig.ini.\n";
}

std::string VersionText() {
    return std::string("termix-cli ") + kTermixVersion + "\n";
}
