// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/StudyReport.h"

#include "compare/StudyTable.h"
#include "export/PdfPage.h"
#include "export/SignOffBlock.h"
#include "export/SummaryAxis.h"
#include "export/SummaryPdf.h"
#include "stats/StatsReport.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The margin applies on every side of the page; the body width, the foot and the pagination bounds
// all derive from it.
constexpr double kMarginMm = 15.0;

// Converts millimetres to device pixels at kPdfResolution dots per inch, 25.4 mm to the inch,
// rounding to the nearest pixel for non-negative lengths.
int MmToPixels(double mm) {
    return static_cast<int>(mm / 25.4 * kPdfResolution + 0.5);
}

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

std::string UnitText(const Study& study) {
    return study.fahrenheit ? "°F" : "°C";
}

// Degrees with one decimal from tenths: -35 gives OneDecimalText(-3.5).
std::string TenthsText(int tenths) {
    return OneDecimalText(tenths / 10.0);
}

// The chart's window: the part of the axis shown, its values from the lowest to the highest
// sample there and the limits, at round steps as the one-page summary scales them.
ChartWindow ReportWindow(const Study& study, const ChartWindow& shown, const StudyTable& table) {
    // The value range comes from the table's statistics, which cover only the shown window, not
    // whole recordings, so the scale fits what the chart shows.
    std::optional<int> lowest;
    std::optional<int> highest;
    for (const StudyRow& row : table.rows) {
        if (row.stats) {
            // value_or seeds the comparison with the row's own value, so the first row with
            // statistics sets both ends.
            lowest = std::min(lowest.value_or(row.stats->minTenths), row.stats->minTenths);
            highest = std::max(highest.value_or(row.stats->maxTenths), row.stats->maxTenths);
        }
    }
    const auto limit = [](const std::optional<int>& tenths) {
        return tenths ? std::optional<double>(*tenths) : std::nullopt;
    };
    // With no statistics at all, 0 to 0 is passed, and the range rests on the limits and on
    // MakeSummaryValueAxis.
    const SummaryValueAxis axis =
        MakeSummaryValueAxis(lowest.value_or(0), highest.value_or(0), limit(study.limits.lowTenths),
                             limit(study.limits.highTenths));
    // The time span is kept from the shown window; only top and bottom are recomputed.
    return {shown.first, shown.last, axis.top, axis.bottom};
}

// A piece of the report laid out top to bottom: it goes whole onto the page where it starts.
struct Block {
    // Height in device pixels; draw receives the block's top y on its page.
    int height = 0;
    std::function<void(QPainter& painter, int y)> draw;
    bool keepWithNext = false; // a heading, kept on the page of what follows it
    // A table's row: its header's block, drawn again atop a page the rows go on to.
    std::optional<std::size_t> header;
};

// Blocks are collected first and placed only in Paginate, so the page count is known before any
// page is drawn. Calls must go in order: add blocks, Paginate, then Pages and DrawPage.
class ReportBuilder {
public:
    // m_painter is used only to measure fonts against its device; blocks draw on whatever painter
    // they are handed.
    ReportBuilder(QPainter& painter, int left, int width)
        : m_painter(painter), m_left(left), m_width(width) {}

    void Lines(const QFont& font, const QStringList& lines, bool keepWithNext = false) {
        // Measuring against the painter's device makes line heights match the PDF resolution.
        const int spacing = QFontMetrics(font, m_painter.device()).lineSpacing();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines[i];
            // Each line is a block of its own, so pages can break between lines. Only the last
            // line carries keepWithNext, tying the whole list to what follows it.
            Add(
                spacing,
                [this, font, line](QPainter& p, int y) {
                    p.setFont(font);
                    p.setPen(Qt::black);
                    const QFontMetrics m(font, p.device());
                    // Text wider than the body is elided rather than wrapped, so each block keeps
                    // exactly one line's height.
                    p.drawText(QRect(m_left, y, m_width, m.lineSpacing()),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                               m.elidedText(line, Qt::ElideRight, m_width));
                },
                keepWithNext && i + 1 == lines.size());
        }
    }

    void Gap(int height) {
        // A blank block that takes part in pagination like any other.
        Add(height, [](QPainter&, int) {});
    }

    void Add(int height, std::function<void(QPainter&, int)> draw, bool keepWithNext = false,
             std::optional<std::size_t> header = std::nullopt) {
        // Blocks keep insertion order, and that is their order down the pages.
        m_blocks.push_back({height, std::move(draw), keepWithNext, header});
    }

    // A table: columns as wide as their widest text, the first left-aligned texts cut short
    // where the page is too narrow, numbers to the right.
    void Table(const QFont& font, const QStringList& header, const std::vector<QStringList>& rows,
               const std::vector<bool>& rightAligned) {
        // Measured in bold, as the header is drawn, with a blank to spare: eliding measures a
        // little wider than the advance does.
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics m(bold, m_painter.device());
        // gap is two blanks between columns; slack is one blank added to every measured width.
        const int gap = m.horizontalAdvance(QStringLiteral("  "));
        const int slack = m.horizontalAdvance(u' ');
        std::vector<int> widths(static_cast<std::size_t>(header.size()), 0);
        const auto measure = [&](const QStringList& cells) {
            // Cells beyond the header's column count are neither measured nor drawn.
            for (qsizetype c = 0; c < cells.size() && c < header.size(); ++c) {
                widths[static_cast<std::size_t>(c)] = std::max(
                    widths[static_cast<std::size_t>(c)], m.horizontalAdvance(cells[c]) + slack);
            }
        };
        measure(header);
        for (const QStringList& row : rows) {
            measure(row);
        }
        // The total is every column plus one gap between each neighbouring pair.
        int total = gap * static_cast<int>(widths.size() - 1);
        for (const int w : widths) {
            total += w;
        }
        // The text columns give way, the widest first, until the table fits.
        while (total > m_width) {
            // Each pass cuts the widest left-aligned column; right-aligned columns never shrink.
            // Example: body 1000, total 1200, gap 20, widest text column 500: cut = min(200, 500 -
            // 80) = 200, leaving 300 and a total of 1000.
            std::size_t widest = widths.size();
            for (std::size_t c = 0; c < widths.size(); ++c) {
                // rightAligned needs an entry for every header column.
                if (!rightAligned[c] && (widest == widths.size() || widths[c] > widths[widest])) {
                    widest = c;
                }
            }
            // No column is cut below four gaps. When no text column can give more, the table stays
            // as wide as it is.
            if (widest == widths.size() || widths[widest] <= 4 * gap) {
                break;
            }
            const int cut = std::min(total - m_width, widths[widest] - 4 * gap);
            widths[widest] -= cut;
            total -= cut;
        }
        const int height = m.lineSpacing();
        // widths, gap and rightAligned are captured by value, so every row draws with the widths
        // fixed here.
        const auto row = [this, font, widths, gap, rightAligned](const QStringList& cells,
                                                                 bool bold) {
            return [this, font, widths, gap, rightAligned, cells, bold](QPainter& p, int y) {
                QFont f = font;
                f.setBold(bold);
                p.setFont(f);
                p.setPen(Qt::black);
                const QFontMetrics fm(f, p.device());
                int x = m_left;
                for (qsizetype c = 0; c < cells.size() && c < static_cast<qsizetype>(widths.size());
                     ++c) {
                    const int w = widths[static_cast<std::size_t>(c)];
                    const bool right = rightAligned[static_cast<std::size_t>(c)];
                    p.drawText(QRect(x, y, w, fm.lineSpacing()),
                               (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                                   Qt::TextSingleLine,
                               fm.elidedText(cells[c], Qt::ElideRight, w));
                    x += w + gap;
                }
            };
        };
        // The index the header block is about to get, so each row of this table can point back to
        // it for repeating on later pages.
        const std::size_t headerBlock = m_blocks.size();
        // keepWithNext on the header keeps it on the same page as the first row.
        Add(height, row(header, true), true);
        for (const QStringList& cells : rows) {
            Add(height, row(cells, false), false, headerBlock);
        }
    }

    // Pages of blocks, from top to the foot's top; every page gets the foot.
    void Paginate(int top, int bottom) {
        // Everything is recomputed from scratch, so calling Paginate again after adding blocks
        // gives a fresh layout.
        m_pageOf.assign(m_blocks.size(), 0);
        m_yOf.assign(m_blocks.size(), 0);
        m_repeatedHeaders.clear();
        int page = 0;
        int y = top;
        for (std::size_t i = 0; i < m_blocks.size(); ++i) {
            // need adds every following block tied by keepWithNext, such as a heading, a table
            // header and its first row.
            int need = m_blocks[i].height;
            for (std::size_t j = i; m_blocks[j].keepWithNext && j + 1 < m_blocks.size(); ++j) {
                need += m_blocks[j + 1].height;
            }
            // The y > top test ensures a block taller than a page is placed at the top of a page
            // rather than pushed to the next page again and again.
            if (y + need > bottom && y > top) {
                ++page;
                y = top;
                // Rows that go on to a new page go under their columns' names again.
                if (const auto header = m_blocks[i].header) {
                    m_repeatedHeaders.push_back({*header, page, y});
                    // The repeated header takes its height at the top of the new page before the
                    // row is placed.
                    y += m_blocks[*header].height;
                }
            }
            m_pageOf[i] = page;
            m_yOf[i] = y;
            y += m_blocks[i].height;
        }
        // page counts from 0, so there is one page even with no blocks.
        m_pages = page + 1;
    }

    int Pages() const { return m_pages; }

    void DrawPage(QPainter& painter, int page) const {
        // Repeated headers fill the space reserved for them in Paginate, above the page's own
        // blocks.
        for (const RepeatedHeader& repeated : m_repeatedHeaders) {
            if (repeated.page == page) {
                m_blocks[repeated.block].draw(painter, repeated.y);
            }
        }
        for (std::size_t i = 0; i < m_blocks.size(); ++i) {
            if (m_pageOf[i] == page) {
                m_blocks[i].draw(painter, m_yOf[i]);
            }
        }
    }

private:
    QPainter& m_painter;
    int m_left;
    int m_width;
    std::vector<Block> m_blocks;
    // The page and top y of each block, filled by Paginate and indexed like m_blocks.
    std::vector<int> m_pageOf;
    std::vector<int> m_yOf;
    struct RepeatedHeader {
        std::size_t block = 0;
        int page = 0;
        int y = 0;
    };
    std::vector<RepeatedHeader> m_repeatedHeaders;
    // 1 until Paginate runs.
    int m_pages = 1;
};

QString RunName(const Study& study, int run) {
    return Q(RunLegendText(study, run));
}

QStringList HeaderLines(const Study& study, const ChartWindow& window) {
    const std::string unit = UnitText(study);
    QStringList lines;
    lines << Q("Начало: " + StudyTimeText(study, 0) +
               "   Конец: " + StudyTimeText(study, study.endSec));
    // The shown span is listed only when the window is narrower than the whole study.
    if (window.first > 0 || window.last < study.endSec) {
        lines << Q("Показано: " + StudyTimeText(study, window.first) + " — " +
                   StudyTimeText(study, window.last));
    }
    if (study.alignStarts) {
        lines << Q("Записи совмещены по началу: время от первого значения каждой записи");
    }
    lines << Q("Записей: " + std::to_string(study.runs.size()) + "   Единицы: " + unit);
    // Lists whichever bounds are set. Differing leaves both unset, so any set limit here is Typed
    // or Shared.
    if (study.limits.lowTenths || study.limits.highTenths) {
        std::string text = "Границы:";
        if (study.limits.lowTenths) {
            text += " нижняя " + TenthsText(*study.limits.lowTenths) + " " + unit;
        }
        if (study.limits.highTenths) {
            text += std::string(study.limits.lowTenths ? "," : "") + " верхняя " +
                    TenthsText(*study.limits.highTenths) + " " + unit;
        }
        text += study.limits.source == StudyLimits::Source::Typed ? " (заданы для сравнения)"
                                                                  : " (общие для всех записей)";
        lines << Q(text);
    } else {
        lines << Q("Границы: " + LimitsNoteText(study.limits));
    }
    lines << Q(std::string(kSummaryTimeBasis));
    return lines;
}

QStringList RunLines(const Study& study) {
    QStringList lines;
    // Each run gets two lines: its legend text and label, then its hash indented below, or "--"
    // when it has none.
    for (std::size_t i = 0; i < study.runs.size(); ++i) {
        const StudyRun& run = study.runs[i];
        std::string line = RunLegendText(study, static_cast<int>(i)) + "   " + run.label;
        if (run.convertedUnit) {
            line += "   (переведена в " + UnitText(study) + ")";
        }
        lines << Q(line);
        lines << Q("      SHA-256: " + (run.sha256.empty() ? std::string("--") : run.sha256));
    }
    return lines;
}

std::string DegreesOr(const std::optional<double>& v) {
    return v ? OneDecimalText(*v) : std::string("--");
}

// The hot and cold spots, named.
QStringList SpotLines(const Study& study, const StudyTable& table) {
    const std::string unit = " " + UnitText(study);
    QStringList lines;
    // Finds the row of a run that has statistics, or returns null. A spot whose run has no such
    // row is skipped.
    const auto stats = [&](int run) -> const RecordingStats* {
        for (const StudyRow& row : table.rows) {
            if (row.run == run && row.stats) {
                return &*row.stats;
            }
        }
        return nullptr;
    };
    if (table.hottestByMax) {
        if (const RecordingStats* s = stats(*table.hottestByMax)) {
            lines << RunName(study, *table.hottestByMax).prepend(Q("Самая высокая температура: ")) +
                         Q(", " + TenthsText(s->maxTenths) + unit);
        }
    }
    if (table.hottestByMkt) {
        if (const RecordingStats* s = stats(*table.hottestByMkt)) {
            lines << RunName(study, *table.hottestByMkt)
                             .prepend(Q("Самая высокая средняя кинетическая температура: ")) +
                         Q(", " + DegreesOr(s->mkt) + unit);
        }
    }
    if (table.coldestByMin) {
        if (const RecordingStats* s = stats(*table.coldestByMin)) {
            lines << RunName(study, *table.coldestByMin).prepend(Q("Самая низкая температура: ")) +
                         Q(", " + TenthsText(s->minTenths) + unit);
        }
    }
    if (table.spreadTenths) {
        lines << Q("Разброс (наибольший максимум − наименьший минимум): " +
                   TenthsText(*table.spreadTenths) + unit);
    }
    // When no spot was found, a single line says that no run has values in the shown span.
    if (lines.isEmpty()) {
        lines << QStringLiteral("Ни в одной записи нет значений в показанном промежутке.");
    }
    return lines;
}

} // namespace

std::string StudyReportPdfBytes(const Study& study, const OverlayView& view,
                                const StudyReportSource& source) {
    // The table is computed once over the shown window. The chart's value range, both tables, the
    // spots and the verdicts all take their figures from it.
    const StudyTable table = MakeStudyTable(study, view.window);
    // The report shows every run, hidden from the window's legend or not: it is the record.
    const OverlayView chartView{ReportWindow(study, view.window, table), {}};
    const std::string unit = UnitText(study);

    // The lambda lays out and draws every page; source.madeAt is passed to RepeatablePdf and also
    // printed in each foot.
    return RepeatablePdf(
        QPageLayout::Portrait, QStringLiteral("Отчет о сравнении записей"), source.madeAt,
        [&](QPdfWriter& writer, QPainter& painter) {
            const int margin = MmToPixels(kMarginMm);
            const int gap = MmToPixels(4);
            const int width = writer.width() - 2 * margin;
            const QFont title = PdfTextFont(14, QFont::Bold);
            const QFont heading = PdfTextFont(10, QFont::Bold);
            const QFont body = PdfTextFont(9);
            const QFont small = PdfTextFont(8);
            const QFont tableFont = PdfTextFont(7);

            // The report's parts are added top to bottom, in the order they appear on the pages.
            ReportBuilder report(painter, margin, width);
            report.Lines(title, {QStringLiteral("Отчет о сравнении записей")});
            report.Gap(gap / 2);
            report.Lines(body, HeaderLines(study, view.window));
            report.Gap(gap);
            report.Lines(heading, {QStringLiteral("Записи")}, true);
            report.Lines(small, RunLines(study));
            report.Gap(gap);

            // The chart: taller where the legend of many runs needs more of it.
            const int chartHeight = MmToPixels(study.runs.size() > 16 ? 150 : 110);
            // The lambda captures locals of the enclosing lambda by reference. That works because
            // every page is drawn before that lambda returns.
            report.Add(chartHeight, [&](QPainter& p, int y) {
                p.save();
                p.translate(margin, y);
                // Translating puts the chart's origin at the block's top-left corner, and the clip
                // keeps its drawing inside the block. save and restore undo both for the blocks
                // after it.
                p.setClipRect(QRect(0, 0, width, chartHeight));
                DrawOverlayChart(p, QSize(width, chartHeight), study, chartView);
                p.restore();
            });
            report.Gap(gap);

            report.Lines(heading, {QStringLiteral("Сводная таблица")}, true);
            std::vector<QStringList> when;
            std::vector<QStringList> figures;
            // Both tables get one line per table row, numbered from 1 by run index; the run itself
            // is looked up in study.runs by that index.
            for (const StudyRow& row : table.rows) {
                const QString number = QString::number(row.run + 1);
                const StudyRun& run = study.runs[static_cast<std::size_t>(row.run)];
                const std::optional<RecordingStats>& s = row.stats;
                when.push_back({number, Q(run.loggerName), Q(run.place), Q(StampText(row.start)),
                                Q(StampText(row.end)),
                                s ? QString::number(s->count) : QStringLiteral("0")});
                // A run with no values in the shown span gets dashes in every figure but its
                // number.
                if (!s) {
                    figures.push_back({number, QStringLiteral("--"), QStringLiteral("--"),
                                       QStringLiteral("--"), QStringLiteral("--"),
                                       QStringLiteral("--"), QStringLiteral("--"),
                                       QStringLiteral("--")});
                    continue;
                }
                figures.push_back(
                    {number, Q(TenthsText(s->minTenths)), Q(TenthsText(s->maxTenths)),
                     Q(OneDecimalText(s->mean)), Q(DegreesOr(s->mkt)),
                     Q(s->hasHighLimit ? DurationText(s->timeAboveHighSec) : std::string("--")),
                     Q(s->hasLowLimit ? DurationText(s->timeBelowLowSec) : std::string("--")),
                     QString::number(static_cast<qulonglong>(s->excursions.size()))});
            }
            // Only the logger, place, start and end columns may be cut short; the number and the
            // count stay at full width.
            report.Table(tableFont,
                         {QStringLiteral("№"), QStringLiteral("Логгер"), QStringLiteral("Место"),
                          QStringLiteral("Начало"), QStringLiteral("Конец"),
                          QStringLiteral("Значений")},
                         when, {true, false, false, false, false, true});
            report.Gap(gap / 2);
            // Every column is right-aligned, so this table is never narrowed.
            report.Table(tableFont,
                         {QStringLiteral("№"), Q("Мин, " + unit), Q("Макс, " + unit),
                          Q("Средняя, " + unit), Q("MKT, " + unit), QStringLiteral("Выше верхней"),
                          QStringLiteral("Ниже нижней"), QStringLiteral("Выходов")},
                         figures, {true, true, true, true, true, true, true, true});
            report.Gap(gap / 2);
            report.Lines(body, SpotLines(study, table));
            report.Gap(gap);

            report.Lines(heading, {QStringLiteral("Заключение по записям")}, true);
            QStringList verdicts;
            for (const StudyRow& row : table.rows) {
                verdicts << RunName(study, row.run) + Q(": " + StudyRowVerdict(study, row));
            }
            report.Lines(body, verdicts);
            report.Gap(gap);

            const SignOffBlock signOff(body, painter.device(), MmToPixels(9));
            report.Add(signOff.Height(), [&](QPainter& p, int y) {
                signOff.Draw(p, margin, width, y, MmToPixels(0.2));
            });

            const QString made = Q(std::string("Termix ") + TERMIX_VERSION + ", создано " +
                                   StampText(source.madeAt));
            // The foot sits one small line above the bottom margin. Pagination stops a gap above
            // it, so body blocks never reach the foot.
            const int footHeight = QFontMetrics(small, painter.device()).lineSpacing();
            const int footTop = writer.height() - margin - footHeight;
            report.Paginate(margin, footTop - gap);
            // Each page gets its own blocks and then the same foot: the creation line on the left
            // and "page of total" on the right.
            for (int page = 0; page < report.Pages(); ++page) {
                // The writer starts on the first page, so a new page is opened only before the
                // second and later ones.
                if (page > 0) {
                    writer.newPage();
                }
                report.DrawPage(painter, page);
                painter.setFont(small);
                painter.setPen(Qt::black);
                const QRect foot(margin, footTop, width, footHeight);
                painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, made);
                painter.drawText(
                    foot, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                    QStringLiteral("Страница %1 / %2").arg(page + 1).arg(report.Pages()));
            }
        });
}
