// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ArchiveArgs.h"

#include "cli/ArgParser.h"
#include "platform/CivilTime.h"

#include <charconv>

namespace {

using Parsed = std::variant<ArchiveCommand, std::string>;

// A lone "-" is not an option, so actions that take positional arguments accept it as one.
bool IsOption(const std::string& a) {
    return a.size() > 1 && a[0] == '-';
}

std::string Unknown(const Arg& a, const std::string& action) {
    return "неизвестный аргумент " + Quoted(a.name) + " команды archive " + action;
}

// from_chars takes no leading blank or '+'. p != end refuses trailing text such as "12x", an
// overflow sets ec, and v < 1 refuses 0 and negatives. "007" reads as 7.
std::optional<std::int64_t> RunId(const std::string& s) {
    std::int64_t v = 0;
    const auto* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || p != end || v < 1) {
        return std::nullopt;
    }
    return v;
}

std::string BadRunId(const std::string& s) {
    return "неверный номер записи " + Quoted(s) + " (нужно целое число от 1)";
}

// "YYYY-MM-DD", a day of the calendar.
bool IsDate(const std::string& s) {
    // The dashes must stand at fixed places; each part is then read from exactly its own
    // characters.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') {
        return false;
    }
    int parts[3] = {};
    const std::size_t at[3] = {0, 5, 8};
    const std::size_t len[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        const char* b = s.data() + at[i];
        // p stopping short of the part's end refuses a non-digit inside it, as in "2024-1a-05".
        const auto [p, ec] = std::from_chars(b, b + len[i], parts[i]);
        if (ec != std::errc() || p != b + len[i]) {
            return false;
        }
    }
    // Whether the day exists is left to IsValid; the time fields are set to zero.
    return IsValid(CivilDateTime{parts[0], parts[1], parts[2], 0, 0, 0});
}

// Reads the options and positional arguments of one action. handle returns false for an
// argument the action does not know.
class ActionParser {
public:
    // Holds the one Parser over the action's arguments. The parse functions below share it through
    // Value and Switch, so each argument is read once, in order.
    ActionParser(const std::vector<std::string>& args, std::string action)
        : m_parser(args), m_action(std::move(action)) {}

    // Runs handle over every argument but --archive; the first error stops it.
    template <typename Handle> std::optional<std::string> Each(Handle handle) {
        while (!m_parser.Done()) {
            const Arg a = m_parser.Next();
            // --archive is taken for every action before handle sees it. Each occurrence is
            // checked at once, and the last one wins.
            if (a.name == "--archive") {
                const auto v = m_parser.Value(a);
                if (!v) {
                    // Value has left the parser's message for a missing value in m_error.
                    return m_parser.m_error;
                }
                if (std::string refusal = ArchiveOptionRefusal(*v); !refusal.empty()) {
                    return refusal;
                }
                m_location = *v;
                continue;
            }
            std::string error;
            // handle returns false for an argument it does not know, which gives the generic
            // message. A true with error set gives that message instead.
            if (!handle(a, error)) {
                return Unknown(a, m_action);
            }
            if (!error.empty()) {
                return error;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> Value(const Arg& a, std::string& error) {
        auto v = m_parser.Value(a);
        if (!v) {
            error = m_parser.m_error;
        }
        return v;
    }

    // Always claims the argument. error is what SwitchError reports for a, and Each stops only
    // when that is nonempty; the flag is set either way.
    bool Switch(const Arg& a, bool& flag, std::string& error) {
        error = SwitchError(a);
        flag = true;
        return true;
    }

    // Pairs the action with the --archive location seen, or nullopt when none was given.
    Parsed Done(ArchiveAction action) const {
        return ArchiveCommand{std::move(action), m_location};
    }

private:
    Parser m_parser;
    std::string m_action;
    std::optional<std::string> m_location;
};

Parsed ParseAdd(ActionParser& p) {
    ArchiveAddCommand cmd;
    // Every non-option is a file; any option other than --archive is unknown to add.
    if (auto e = p.Each([&](const Arg& a, std::string&) {
            if (IsOption(a.name)) {
                return false;
            }
            cmd.files.push_back(a.name);
            return true;
        })) {
        return *e;
    }
    if (cmd.files.empty()) {
        return std::string("команде archive add нужен хотя бы один файл: archive add FILE...");
    }
    // An empty argument is a positional and so lands in files; it is refused only after all
    // arguments were read.
    for (const auto& f : cmd.files) {
        if (f.empty()) {
            return std::string("пустое имя файла для archive add");
        }
    }
    return p.Done(cmd);
}

Parsed ParseList(ActionParser& p) {
    ArchiveListCommand cmd;
    RunFilter& f = cmd.filter;
    // --json and --excursions are switches, and --logger, --place, --from and --to take a value.
    // Any other argument, positional ones too, is unknown to list.
    if (auto e = p.Each([&](const Arg& a, std::string& error) {
            if (a.name == "--json") {
                return p.Switch(a, cmd.json, error);
            }
            if (a.name == "--excursions") {
                return p.Switch(a, f.withExcursionsOnly, error);
            }
            if (a.name != "--logger" && a.name != "--place" && a.name != "--from" &&
                a.name != "--to") {
                return false;
            }
            const auto v = p.Value(a, error);
            // A missing value still returns true: Value has set error, and Each reports it.
            if (!v) {
                return true;
            }
            if ((a.name == "--from" || a.name == "--to") && !IsDate(*v)) {
                error = "неверная дата " + Quoted(*v) + " для " + a.name + " (нужно ГГГГ-ММ-ДД)";
                return true;
            }
            (a.name == "--logger"  ? f.loggerContains
             : a.name == "--place" ? f.placeContains
             : a.name == "--from"  ? f.from
                                   : f.to) = *v;
            // The conditional expression just before picks, by option name, which optional field
            // receives the value; a repeated option overwrites the earlier value.
            return true;
        })) {
        return *e;
    }
    // Both dates passed IsDate, so their fixed-width YYYY-MM-DD texts compare the same way as the
    // days: "2024-03-01" > "2024-02-29".
    if (f.from && f.to && *f.from > *f.to) {
        return "--from " + *f.from + " позже --to " + *f.to;
    }
    return p.Done(cmd);
}

// The run's number as the first positional argument.
bool TakeRunId(const Arg& a, std::optional<std::int64_t>& id, const std::string& usage,
               std::string& error) {
    // Always true, so the argument is claimed; a second positional or a bad number is reported
    // through error.
    if (id) {
        error = "лишний аргумент " + Quoted(a.name) + ": " + usage;
    } else if (const auto n = RunId(a.name)) {
        id = n;
    } else {
        error = BadRunId(a.name);
    }
    return true;
}

Parsed ParseShow(ActionParser& p) {
    ArchiveShowCommand cmd;
    std::optional<std::int64_t> id;
    const std::string usage = "archive show ID [--json]";
    if (auto e = p.Each([&](const Arg& a, std::string& error) {
            if (a.name == "--json") {
                return p.Switch(a, cmd.json, error);
            }
            // Options other than --json are unknown, and the first positional is the run number.
            return !IsOption(a.name) && TakeRunId(a, id, usage, error);
        })) {
        return *e;
    }
    // No positional was given, so TakeRunId never ran.
    if (!id) {
        return "команде archive show нужен номер записи: " + usage;
    }
    cmd.runId = *id;
    return p.Done(cmd);
}

Parsed ParseGet(ActionParser& p) {
    ArchiveGetCommand cmd;
    std::optional<std::int64_t> id;
    const std::string usage = "archive get ID -o FILE";
    if (auto e = p.Each([&](const Arg& a, std::string& error) {
            if (a.name == "-o" || a.name == "--output") {
                if (const auto v = p.Value(a, error)) {
                    // An empty name is stored too, but the error set here stops Each before that
                    // name is used.
                    if (v->empty()) {
                        error = "пустое имя файла для " + a.name;
                    }
                    cmd.output = *v;
                }
                return true;
            }
            return !IsOption(a.name) && TakeRunId(a, id, usage, error);
        })) {
        return *e;
    }
    if (!id) {
        return "команде archive get нужен номер записи: " + usage;
    }
    // Checked here because -o is optional to the parser; without it, output stays empty.
    if (cmd.output.empty()) {
        return "команде archive get нужен выходной файл: " + usage;
    }
    cmd.runId = *id;
    return p.Done(cmd);
}

Parsed ParsePlace(ActionParser& p) {
    ArchivePlaceCommand cmd;
    std::optional<std::int64_t> id;
    bool havePlace = false;
    const std::string usage = "archive place ID TEXT";
    if (auto e = p.Each([&](const Arg& a, std::string& error) {
            // The place is free text: "-20 °C, ларь" is one; only a double dash is an option.
            if (a.name.rfind("--", 0) == 0 || (!id && IsOption(a.name))) {
                return false;
            }
            if (!id) {
                return TakeRunId(a, id, usage, error);
            }
            // The second place still overwrites cmd.place, but the error stops Each, so it is
            // never returned.
            if (havePlace) {
                error = "лишний аргумент " + Quoted(a.name) +
                        ": место - один аргумент, текст с пробелами берется в кавычки";
            }
            cmd.place = a.name;
            havePlace = true;
            return true;
        })) {
        return *e;
    }
    // havePlace tells a given empty place from no place at all: "archive place 5 """ sets an empty
    // place.
    if (!id || !havePlace) {
        return "команде archive place нужны номер записи и место: " + usage;
    }
    cmd.runId = *id;
    return p.Done(cmd);
}

Parsed ParseLog(ActionParser& p) {
    ArchiveLogCommand cmd;
    if (auto e = p.Each([&](const Arg& a, std::string& error) {
            if (a.name == "--json") {
                return p.Switch(a, cmd.json, error);
            }
            if (a.name != "--run") {
                return false;
            }
            if (const auto v = p.Value(a, error)) {
                // RunId's nullopt is stored too; the error then stops parsing before it is
                // returned.
                cmd.runId = RunId(*v);
                if (!cmd.runId) {
                    error = BadRunId(*v);
                }
            }
            return true;
        })) {
        return *e;
    }
    return p.Done(cmd);
}

Parsed ParseVerify(ActionParser& p) {
    // Verify takes no argument but --archive.
    if (auto e = p.Each([](const Arg&, std::string&) { return false; })) {
        return *e;
    }
    return p.Done(ArchiveVerifyCommand{});
}

Parsed ParseSetup(ActionParser& p, ArchiveSetupKind kind) {
    // The same holds for setup and upgrade.
    if (auto e = p.Each([](const Arg&, std::string&) { return false; })) {
        return *e;
    }
    return p.Done(ArchiveSetupCommand{kind});
}

} // namespace

std::string ArchiveOptionRefusal(const std::string& value) {
    // An empty value is refused without asking ParseArchiveLocation.
    if (!value.empty() && ParseArchiveLocation(value)) {
        return std::string();
    }
    const std::string fault = ArchiveLocationFault(value);
    // LocationWithoutPassword keeps any password in the value out of the message. When there is no
    // specific fault, the accepted forms are named instead.
    return "неверное место архива " + Quoted(LocationWithoutPassword(value)) + " для --archive" +
           (fault.empty() ? " (путь к файлу или postgresql://ПОЛЬЗОВАТЕЛЬ@ХОСТ:ПОРТ/БАЗА)"
                          : ": " + fault);
}

// The error comes back as the variant's string; the first error found wins.
std::variant<ArchiveCommand, std::string> ParseArchiveArgs(const std::vector<std::string>& args) {
    if (args.empty()) {
        return std::string("команде archive нужно действие: add, list, show, get, place, log, "
                           "verify, setup или upgrade");
    }
    // --archive may also come before the action: it is moved behind it.
    std::vector<std::string> rest;
    std::size_t at = 0;
    // Leading --archive options move behind the action: ["--archive", "a.sqlite", "list",
    // "--json"] gives action "list" and rest ["--archive", "a.sqlite", "--json"].
    while (at < args.size() && SplitArg(args[at]).name == "--archive") {
        rest.push_back(args[at++]);
        // With an inline value (--archive=X) the option is one token. Otherwise the next token is
        // its value, even when that token is the action.
        if (!SplitArg(rest.back()).inlineValue && at < args.size()) {
            rest.push_back(args[at++]);
        }
    }
    if (at == args.size()) {
        // Only --archive options and no action gives the same refusal as no arguments at all.
        return ParseArchiveArgs({});
    }
    const std::string action = args[at];
    // Everything after the action follows the moved --archive options, in order.
    rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
    ActionParser p(rest, action);
    if (action == "add") {
        return ParseAdd(p);
    }
    if (action == "list") {
        return ParseList(p);
    }
    if (action == "show") {
        return ParseShow(p);
    }
    if (action == "get") {
        return ParseGet(p);
    }
    if (action == "place") {
        return ParsePlace(p);
    }
    if (action == "log") {
        return ParseLog(p);
    }
    if (action == "verify") {
        return ParseVerify(p);
    }
    if (action == "setup") {
        return ParseSetup(p, ArchiveSetupKind::SetUp);
    }
    if (action == "upgrade") {
        return ParseSetup(p, ArchiveSetupKind::Upgrade);
    }
    return "неизвестное действие " + Quoted(action) +
           " команды archive (add, list, show, get, place, log, verify, setup, upgrade)";
}

std::string ArchiveUsageText() {
    return "  archive add FILE... [--archive МЕСТО]\n"
           "      Добавить записи в архив. Для каждого файла: добавлен, уже в архиве (те же\n"
           "      байты) или не добавлен с причиной. Код выхода 0, если все файлы в архиве.\n"
           "\n"
           "  archive list [--logger TEXT] [--place TEXT] [--from ДАТА] [--to ДАТА]\n"
           "               [--excursions] [--json]\n"
           "      Записи архива: имя логгера и место содержат TEXT (без учета регистра),\n"
           "      запись кончается не раньше --from и начинается не позже --to (ГГГГ-ММ-ДД),\n"
           "      --excursions: только записи с выходами за границы.\n"
           "\n"
           "  archive show ID [--json]\n"
           "      Все сведения о записи ID.\n"
           "\n"
           "  archive get ID -o FILE\n"
           "      Записать в FILE точные байты записи ID (.rec0). Существующий файл\n"
           "      не перезаписывается, если он не совпадает с записью байт в байт.\n"
           "      Восстановление вносится в журнал; архив, чей журнал его не принимает\n"
           "      (только для чтения), не восстанавливает.\n"
           "\n"
           "  archive place ID TEXT\n"
           "      Задать место записи ID, например \"Камера 3, полка 2\".\n"
           "\n"
           "  archive log [--run ID] [--json]\n"
           "      Журнал архива: добавление, смена места, экспорт, печать, восстановление.\n"
           "\n"
           "  archive verify\n"
           "      Проверить байты каждой записи по SHA-256 и цепочку журнала. Код выхода 0,\n"
           "      если архив цел; 1 и первая поврежденная запись или событие, если нет.\n"
           "\n"
           "  archive setup --archive postgresql://ВЛАДЕЛЕЦ@ХОСТ/БАЗА\n"
           "      Сделать пустую базу PostgreSQL архивом от имени ее владельца: таблицы,\n"
           "      функции архива и права групп termix_clerk (добавляет записи, меняет место,\n"
           "      отмечает экспорт и печать) и termix_auditor (только читает). Повторный\n"
           "      запуск выдает права заново.\n"
           "\n"
           "  archive upgrade --archive postgresql://ВЛАДЕЛЕЦ@ХОСТ/БАЗА\n"
           "      Обновить архив PostgreSQL прежней версии Термикс. Без этого такой архив\n"
           "      только читается, чтобы новая программа не закрыла его для старых.\n"
           "\n"
           "      МЕСТО архива: путь к файлу SQLite или postgresql://ПОЛЬЗОВАТЕЛЬ@ХОСТ:ПОРТ/БАЗА;\n"
           "      без --archive - TERMIX_ARCHIVE, затем настройка окна \"Архив\", затем\n"
           "      ~/.local/share/termix/archive.sqlite.\n"
           "\n";
}
