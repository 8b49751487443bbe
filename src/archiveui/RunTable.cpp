// SPDX-License-Identifier: GPL-3.0-or-later
#include "archiveui/RunTable.h"

#include <tuple>

namespace {

QString Temperature(const std::optional<double>& value, int unit) {
    if (!value)
        return {};
    return QString::number(*value, 'f', 1) +
           (unit == 0 ? QStringLiteral(" °C") : QStringLiteral(" °F"));
}

QString Text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

// "YYYY-MM-DDTHH:MM:SSZ" as a person reads it.
QString AddedText(const std::string& utc) {
    // The shape is checked exactly: 20 characters, 'T' at index 10 and a trailing 'Z'. The result
    // is the 10-character date, a space, the 8-character time (indexes 11 to 18) and " UTC". Any
    // other string is shown as stored.
    QString text = QString::fromStdString(utc);
    if (text.size() == 20 && text[10] == QLatin1Char('T') && text.endsWith(QLatin1Char('Z')))
        return text.left(10) + QLatin1Char(' ') + text.mid(11, 8) + QStringLiteral(" UTC");
    return text;
}

// An empty value is less than any present one, and two empty values are equal (neither is less).
// Ascending order therefore puts runs without the value first, and the stable sort keeps their
// relative order.
template <typename T> bool OptionalLess(const std::optional<T>& a, const std::optional<T>& b) {
    if (!a || !b)
        return !a && b;
    return *a < *b;
}

// Comparing as QString ignores case in every script, not just ASCII. The result is negative, zero
// or positive, like compare.
int CompareText(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
}

// The first 10 characters are the "YYYY-MM-DD" part of a stored time. A shorter string comes back
// whole, since substr stops at the end.
std::string DateOf(const std::string& sampleTime) {
    return sampleTime.substr(0, 10);
}

} // namespace

std::string RunTitle(const ArchivedRun& run) {
    // An empty logger name becomes "без имени". The start is added after a comma only when the run
    // has one.
    std::string title = run.loggerName.empty() ? "без имени" : run.loggerName;
    if (run.firstSampleTime)
        title += ", " + *run.firstSampleTime;
    return title;
}

QString RunColumnTitle(RunColumn column) {
    switch (column) {
    case RunColumn::Logger:
        return QStringLiteral("Логгер");
    case RunColumn::Place:
        return QStringLiteral("Место");
    case RunColumn::Start:
        return QStringLiteral("Начало");
    case RunColumn::End:
        return QStringLiteral("Конец");
    case RunColumn::Samples:
        return QStringLiteral("Значений");
    case RunColumn::Min:
        return QStringLiteral("Мин.");
    case RunColumn::Max:
        return QStringLiteral("Макс.");
    case RunColumn::Mkt:
        return QStringLiteral("MKT");
    case RunColumn::Excursions:
        return QStringLiteral("Выходы за границы");
    case RunColumn::Added:
        return QStringLiteral("Добавлена");
    case RunColumn::Id:
        return QStringLiteral("№");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString RunCellText(const ArchivedRun& run, RunColumn column) {
    switch (column) {
    case RunColumn::Logger:
        return QString::fromStdString(run.loggerName);
    case RunColumn::Place:
        return QString::fromStdString(run.place);
    case RunColumn::Start:
        return Text(run.firstSampleTime);
    case RunColumn::End:
        return Text(run.lastSampleTime);
    case RunColumn::Samples:
        return QString::number(run.sampleCount);
    case RunColumn::Min:
        return Temperature(run.min, run.unit);
    case RunColumn::Max:
        return Temperature(run.max, run.unit);
    case RunColumn::Mkt:
        return Temperature(run.mkt, run.unit);
    case RunColumn::Excursions:
        return QString::number(run.excursionCount);
    case RunColumn::Added:
        return AddedText(run.addedAtUtc);
    case RunColumn::Id:
        return QString::number(run.id);
    }
    return {};
}

bool RunLess(const ArchivedRun& a, const ArchivedRun& b, RunColumn column) {
    switch (column) {
    case RunColumn::Logger:
        return CompareText(a.loggerName, b.loggerName) < 0;
    case RunColumn::Place:
        return CompareText(a.place, b.place) < 0;
    case RunColumn::Start:
        return OptionalLess(a.firstSampleTime, b.firstSampleTime);
    case RunColumn::End:
        return OptionalLess(a.lastSampleTime, b.lastSampleTime);
    case RunColumn::Samples:
        return a.sampleCount < b.sampleCount;
    case RunColumn::Min:
        return OptionalLess(a.min, b.min);
    case RunColumn::Max:
        return OptionalLess(a.max, b.max);
    case RunColumn::Mkt:
        return OptionalLess(a.mkt, b.mkt);
    case RunColumn::Excursions:
        return a.excursionCount < b.excursionCount;
    case RunColumn::Added:
        // Runs added in the same second are tied by id so their order is fixed. The fixed-width
        // UTC text compares as strings in time order.
        return std::tie(a.addedAtUtc, a.id) < std::tie(b.addedAtUtc, b.id);
    case RunColumn::Id:
        return a.id < b.id;
    }
    return false;
}

// The filters combine with AND. Because "YYYY-MM-DD" strings compare in date order, a run ending
// on the day given as from is kept (equal is not less), while one ending the day before is
// dropped.
bool RunMatches(const ArchivedRun& run, const RunViewFilter& filter) {
    if (!filter.text.isEmpty() &&
        !QString::fromStdString(run.loggerName).contains(filter.text, Qt::CaseInsensitive) &&
        !QString::fromStdString(run.place).contains(filter.text, Qt::CaseInsensitive))
        return false;
    // A run without a last sample time fails any lower bound, and likewise one without a first
    // time fails any upper bound.
    if (filter.from && (!run.lastSampleTime || DateOf(*run.lastSampleTime) < *filter.from))
        return false;
    if (filter.to && (!run.firstSampleTime || DateOf(*run.firstSampleTime) > *filter.to))
        return false;
    return true;
}
