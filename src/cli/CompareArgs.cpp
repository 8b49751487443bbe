// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CompareArgs.h"

#include "archive/Archive.h"
#include "cli/ArchiveArgs.h"
#include "cli/ArgParser.h"

#include <charconv>
#include <cmath>

namespace {

using Parsed = std::variant<CompareCommand, std::string>;

// Fixed-width digits at a position, or nothing.
std::optional<int> Digits(const std::string& s, std::size_t at, std::size_t length) {
    // The caller must keep at..at+length inside s. Every one of the length characters has to be a
    // digit: from_chars would read a leading '-', so a sign is refused explicitly, and "3x" fails
    // because parsing stops before the end.
    int v = 0;
    const char* b = s.data() + at;
    const auto [p, ec] = std::from_chars(b, b + length, v);
    if (ec != std::errc() || p != b + length || *b == '-' || *b == '+') {
        return std::nullopt;
    }
    return v;
}

// Degrees as typed for a limit: a plain decimal number, sign allowed, within what a logger can
// measure in either unit.
std::optional<double> Degrees(const std::string& s) {
    double v = 0;
    const auto* end = s.data() + s.size();
    // The fixed format reads no exponent, so "1e3" stops at the 'e' and is refused. Infinity and
    // NaN are refused by isfinite, which leaves values such as "-2.5" or "1000" (the range
    // includes both ends).
    const auto [p, ec] = std::from_chars(s.data(), end, v, std::chars_format::fixed);
    if (s.empty() || ec != std::errc() || p != end || !std::isfinite(v) || v < -1000 || v > 1000) {
        return std::nullopt;
    }
    return v;
}

// Only ASCII letters are lowered; every other byte, including those of UTF-8 text, is kept as is.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// The output's format by its extension, in any case; a name that only begins with a dot has
// none, as in the save dialog.
std::optional<CompareCommand::Format> FormatOf(const std::string& output) {
    // Only '/' separates folders here. A dot must come after the start of the last name:
    // "out/.png" and "a.b/c" have no format, while "Chart.PNG" is Png.
    const auto slash = output.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = output.rfind('.');
    if (dot == std::string::npos || dot <= nameAt) {
        return std::nullopt;
    }
    // Only the last extension counts, together with its dot, so "a.png.csv" is Csv.
    const std::string extension = Lower(output.substr(dot));
    if (extension == ".png") {
        return CompareCommand::Format::Png;
    }
    if (extension == ".pdf") {
        return CompareCommand::Format::Pdf;
    }
    if (extension == ".csv") {
        return CompareCommand::Format::Csv;
    }
    return std::nullopt;
}

std::string BadValue(const std::string& value, const std::string& option,
                     const std::string& allowed) {
    return "неверное значение " + Quoted(value) + " для " + option + " (допустимо: " + allowed +
           ")";
}

} // namespace

std::optional<CivilDateTime> ParseMoment(const std::string& s, bool endOfDay) {
    // The three accepted lengths are a date (10), a date with hours and minutes (16), and a date
    // with seconds as well (19).
    if (s.size() != 10 && s.size() != 16 && s.size() != 19) {
        return std::nullopt;
    }
    if (s[4] != '-' || s[7] != '-') {
        return std::nullopt;
    }
    const auto y = Digits(s, 0, 4);
    const auto mo = Digits(s, 5, 2);
    const auto d = Digits(s, 8, 2);
    if (!y || !mo || !d) {
        return std::nullopt;
    }
    CivilDateTime t{*y, *mo, *d, 0, 0, 0};
    if (s.size() == 10) {
        // For --last-time, "2024-03-05" becomes 23:59:59, so the whole of that day is included. A
        // first time stays at 00:00:00.
        if (endOfDay) {
            t.hour = 23;
            t.minute = 59;
            t.second = 59;
        }
        // Digits that parse but do not form a moment IsValid accepts still give nothing.
        return IsValid(t) ? std::optional(t) : std::nullopt;
    }
    // Position 10 may hold a space or 'T'. A colon at position 16 is required only in the
    // 19-character form.
    if ((s[10] != ' ' && s[10] != 'T') || s[13] != ':' || (s.size() == 19 && s[16] != ':')) {
        return std::nullopt;
    }
    const auto h = Digits(s, 11, 2);
    const auto mi = Digits(s, 14, 2);
    // The 16-character form always gets 0 seconds, even as a last time: "2024-03-05 12:30" ends at
    // 12:30:00.
    const auto sec = s.size() == 19 ? Digits(s, 17, 2) : std::optional(0);
    if (!h || !mi || !sec) {
        return std::nullopt;
    }
    t.hour = *h;
    t.minute = *mi;
    t.second = *sec;
    return IsValid(t) ? std::optional(t) : std::nullopt;
}

std::variant<CompareCommand, std::string> ParseCompareArgs(const std::vector<std::string>& args) {
    CompareCommand cmd;
    Parser p(args);
    bool haveOutput = false;
    while (!p.Done()) {
        const Arg a = p.Next();
        // Switches take no value, so "--json=1" is refused by SwitchError.
        if (a.name == "--json" || a.name == "--align-starts") {
            if (a.inlineValue) {
                return SwitchError(a);
            }
            (a.name == "--json" ? cmd.json : cmd.options.alignStarts) = true;
            continue;
        }
        const bool valued = a.name == "-o" || a.name == "--output" || a.name == "--first-time" ||
                            a.name == "--last-time" || a.name == "--low" || a.name == "--high" ||
                            a.name == "--archive";
        if (!valued) {
            // A lone "-" is not treated as an option; it goes on to be read as a run source like
            // any other word.
            if (a.name.size() > 1 && a.name[0] == '-') {
                return "неизвестный аргумент " + Quoted(a.name) + " команды compare";
            }
            const auto source = ParseRunSource(a.name);
            if (!source) {
                return "неверная запись " + Quoted(a.name) +
                       " (нужен файл записи или archive:НОМЕР, номер - целое число от 1)";
            }
            cmd.sources.push_back(*source);
            continue;
        }
        // The value is either the inline one or the next argument. On failure the parser's own
        // error text is returned.
        const auto v = p.Value(a);
        if (!v) {
            return p.m_error;
        }
        if (a.name == "-o" || a.name == "--output") {
            // A repeated -o or --output replaces the earlier one; the last one given wins.
            if (v->empty()) {
                return "пустое имя файла для " + a.name;
            }
            const auto format = FormatOf(*v);
            if (!format) {
                return "формат файла " + Quoted(*v) +
                       " не известен команде compare: имя должно кончаться на .png, .pdf или .csv";
            }
            cmd.output = *v;
            cmd.format = *format;
            haveOutput = true;
        } else if (a.name == "--first-time" || a.name == "--last-time") {
            // Only --last-time extends a bare date to the end of its day.
            const auto t = ParseMoment(*v, a.name == "--last-time");
            if (!t) {
                return BadValue(*v, a.name, "ГГГГ-ММ-ДД или \"ГГГГ-ММ-ДД ЧЧ:ММ[:СС]\"");
            }
            (a.name == "--first-time" ? cmd.firstTime : cmd.lastTime) = *t;
        } else if (a.name == "--low" || a.name == "--high") {
            const auto degrees = Degrees(*v);
            if (!degrees) {
                return BadValue(*v, a.name, "число градусов от -1000 до 1000, например -2.5");
            }
            (a.name == "--low" ? cmd.options.lowLimit : cmd.options.highLimit) = *degrees;
        } else {
            // An empty refusal means the location is accepted. A later --archive replaces an
            // earlier one.
            if (std::string refusal = ArchiveOptionRefusal(*v); !refusal.empty()) {
                return refusal;
            }
            cmd.location = *v;
        }
    }
    // Sources are counted as typed, before any is read. Runs that fail to load are dealt with
    // later, when the command runs.
    if (static_cast<int>(cmd.sources.size()) < kMinStudyRuns) {
        return "команде compare нужно не меньше двух записей: compare FILE|archive:ID ... -o OUT";
    }
    // An output file and --json may be given together; at least one of them is required.
    if (!haveOutput && !cmd.json) {
        return "команде compare нужен выходной файл (-o OUT.png|OUT.pdf|OUT.csv) или --json";
    }
    // The limits are set both or neither; --low equal to --high passes.
    if (cmd.options.lowLimit.has_value() != cmd.options.highLimit.has_value()) {
        return "границы исследования задаются вместе: --low и --high";
    }
    if (cmd.options.lowLimit && *cmd.options.lowLimit > *cmd.options.highLimit) {
        return "--low больше --high";
    }
    // Clock times mean nothing once each run starts at its own zero, so mixing them with
    // --align-starts is refused.
    if (cmd.options.alignStarts && (cmd.firstTime || cmd.lastTime)) {
        return "--first-time и --last-time задают время часов логгера; с --align-starts время "
               "отсчитывается от начала каждой записи";
    }
    // Equal first and last times are accepted.
    if (cmd.firstTime && cmd.lastTime && *cmd.firstTime > *cmd.lastTime) {
        return "--first-time позже --last-time";
    }
    return cmd;
}

std::string CompareUsageText() {
    return "  compare FILE|archive:ID ... -o OUT.png|OUT.pdf|OUT.csv [--json]\n"
           "          [--first-time ДАТА] [--last-time ДАТА] [--align-starts]\n"
           "          [--low T --high T] [--archive МЕСТО]\n"
           "      Сравнить от 2 до 64 записей (файлы .rec0 и записи архива) на одной оси\n"
           "      времени: .png - график 1920x1080, .pdf - отчет исследования, .csv - все\n"
           "      значения (run,logger,place,index,time,temperature_C или _F). --json печатает\n"
           "      таблицу: минимум, максимум, среднее, MKT, время за границами, выходы; самые\n"
           "      теплые и холодные записи. ДАТА: ГГГГ-ММ-ДД или \"ГГГГ-ММ-ДД ЧЧ:ММ[:СС]\" по\n"
           "      часам логгеров. --align-starts: время от начала каждой записи. --low, --high:\n"
           "      границы исследования в единицах первой записи (иначе общие границы записей).\n"
           "      Записи в других единицах пересчитываются в единицы первой. Код выхода 1,\n"
           "      если какая-то запись не прочитана (остальные сравниваются).\n"
           "\n";
}
