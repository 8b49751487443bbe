// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SummaryPdf.h"

#include "document/DataLoggerDoc.h"
#include "export/PdfPage.h"
#include "export/SignOffBlock.h"
#include "export/SummaryChart.h"
#include "recording/LoggerConfig.h"
#include "stats/RecordingStats.h"
#include "stats/StatsReport.h"
#include "stats/StatsVerdict.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>

namespace {

constexpr double kMarginMm = 15.0;
// The chart keeps at least this height however much room the texts take above and below it.
constexpr int kMinimumChartHeightMm = 55;

// Millimetres to PDF device pixels: mm / 25.4 gives inches, times kPdfResolution dots per inch,
// rounded to nearest.
int MmToPixels(double mm) {
    return static_cast<int>(mm / 25.4 * kPdfResolution + 0.5);
}

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The sample's time, none when the recording's clock stamp makes it no date.
std::optional<CivilDateTime> ToldTime(const LoggerConfig& config, int sample) {
    // A time that IsValid rejects becomes none and is passed on to StampText that way.
    const CivilDateTime t = SampleTime(config, sample);
    return IsValid(t) ? std::optional(t) : std::nullopt;
}

QStringList HeaderLines(const CDataLoggerDoc& doc, const SummarySource& source) {
    const LoggerConfig& config = doc.m_config;
    const ChartWindow window = doc.Window();
    const std::string unit = IsFahrenheit(config) ? "°F" : "°C";
    QStringList lines;
    // Lines in order: logger, start and end, period and count, limits, time basis, source, hash.
    lines << Q("Логгер: " + LoggerName(config));
    // Start and end belong to the displayed window, not to the whole recording.
    lines << Q("Начало: " + StampText(ToldTime(config, window.first)) +
               "   Конец: " + StampText(ToldTime(config, window.last)));
    lines << Q("Период: " + std::to_string(config.periodSec) + " с   Значений: " +
               std::to_string(window.last - window.first + 1) + "   Единицы: " + unit);
    // The limits are printed as stored, whether or not the chart can draw them.
    lines << Q("Границы: нижняя " + OneDecimalText(static_cast<double>(config.tempLowAlarm)) + " " +
               unit + ", верхняя " + OneDecimalText(static_cast<double>(config.tempHighAlarm)) +
               " " + unit);
    lines << Q(std::string(kSummaryTimeBasis));
    // An archived run names its archive and run number. Any other document names its file, or says
    // it was never saved.
    if (source.archivedRunId) {
        lines << Q("Архив: " + source.archive + ", запись № " +
                   std::to_string(*source.archivedRunId));
    } else {
        lines << Q("Файл: " +
                   (source.fileName.empty() ? std::string("не сохранен") : source.fileName));
    }
    lines << Q("SHA-256: " + (source.sha256.empty() ? std::string("--") : source.sha256));
    return lines;
}

// The figures without the per-excursion lines: the page lists the longest itself.
QStringList FigureLines(const RecordingStats& stats, const LoggerConfig& config) {
    QStringList lines;
    // Empty lines are skipped, and lines indented by two spaces are dropped; only unindented
    // figure lines are kept.
    for (const QString& line : Q(StatsText(stats, config)).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(QStringLiteral("  "))) {
            lines << line;
        }
    }
    return lines;
}

QStringList ExcursionLines(const RecordingStats& stats, const LoggerConfig& config) {
    QStringList lines;
    if (stats.excursions.empty()) {
        return lines;
    }
    // The sort works on indices, which later restore the excursions' own order.
    std::vector<std::size_t> order(stats.excursions.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The longest, ties to the earlier; then shown in the order they happened.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return stats.excursions[a].durationSec > stats.excursions[b].durationSec;
    });
    // Keeps at most kSummaryExcursionLines of the longest, then sorts their indices back into the
    // order of stats.excursions.
    const std::size_t shown = std::min(order.size(), kSummaryExcursionLines);
    order.resize(shown);
    std::sort(order.begin(), order.end());

    const std::string unit = IsFahrenheit(config) ? " °F" : " °C";
    // The heading says how many of how many are shown only when some were left out.
    lines << Q(stats.excursions.size() > shown
                   ? "Выходы за границы (" + std::to_string(shown) + " самых долгих из " +
                         std::to_string(stats.excursions.size()) + "):"
                   : std::string("Выходы за границы:"));
    for (const std::size_t i : order) {
        const Excursion& e = stats.excursions[i];
        lines << Q(std::string(e.kind == Excursion::Kind::High ? "выше  " : "ниже  ") +
                   StampText(e.start) + " — " + StampText(e.end) + "   " +
                   DurationText(e.durationSec) + "   пик " + OneDecimalText(e.peakTenths / 10.0) +
                   unit);
    }
    // The closing line counts the excursions left out.
    if (stats.excursions.size() > shown) {
        lines << Q("Не показано: " + std::to_string(stats.excursions.size() - shown));
    }
    return lines;
}

// Writes lines of text down the page at a fixed left edge and width, with the page's painter
// shared by every call.
class PageText {
public:
    PageText(QPainter& painter, int left, int width)
        : m_painter(painter), m_left(left), m_width(width) {}

    int Height(const QFont& font, const QStringList& lines) const {
        // Line spacing times the line count: exactly how far Draw moves y for the same lines.
        return QFontMetrics(font, m_painter.device()).lineSpacing() *
               static_cast<int>(lines.size());
    }

    // Draws the lines from y on and returns the y below them.
    int Draw(const QFont& font, const QStringList& lines, int y) {
        m_painter.setFont(font);
        const QFontMetrics metrics(font, m_painter.device());
        for (const QString& line : lines) {
            // Each line is elided at the right to fit the width, so it never wraps or runs past
            // the margin.
            m_painter.drawText(QRect(m_left, y, m_width, metrics.lineSpacing()),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                               metrics.elidedText(line, Qt::ElideRight, m_width));
            y += metrics.lineSpacing();
        }
        return y;
    }

    // Wrapped at word boundaries into the width.
    int WrappedHeight(const QFont& font, const QString& text) const {
        // The height limit of 1 << 20 leaves the height effectively unbounded, so the result is
        // the full wrapped height at this width.
        return QFontMetrics(font, m_painter.device())
            .boundingRect(QRect(0, 0, m_width, 1 << 20), Qt::TextWordWrap, text)
            .height();
    }

    int DrawWrapped(const QFont& font, const QString& text, int y) {
        const int height = WrappedHeight(font, text);
        m_painter.setFont(font);
        m_painter.drawText(QRect(m_left, y, m_width, height), Qt::AlignLeft | Qt::TextWordWrap,
                           text);
        return y + height;
    }

private:
    QPainter& m_painter;
    int m_left;
    int m_width;
};

} // namespace

// Returns an empty string when the file cannot be opened or read. Otherwise it returns the
// lower-case hex digest that QByteArray::toHex produces.
std::string FileSha256Hex(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex().toStdString();
}

// The document's origin wins: an archived run carries its archive, run id and stored hash.
// Otherwise a saved file is named and hashed as it is on disk now. An unsaved document leaves both
// the name and the hash empty.
SummarySource SummarySourceOf(const CDataLoggerDoc& doc, const CivilDateTime& now) {
    SummarySource source;
    source.madeAt = now;
    if (const auto& origin = doc.Origin()) {
        source.archive = origin->archive;
        source.archivedRunId = origin->runId;
        source.sha256 = origin->sha256;
    } else if (!doc.PathName().empty()) {
        source.fileName = std::filesystem::path(doc.PathName()).filename().string();
        source.sha256 = FileSha256Hex(doc.PathName());
    }
    return source;
}

std::string SummaryPdfBytes(const CDataLoggerDoc& doc, const SummarySource& source) {
    const ChartWindow window = doc.Window();
    // Stats cover the window only. When there are none, the figures, verdict and excursions stay
    // empty and the page shows only header, chart, sign-off and footer.
    const std::optional<RecordingStats> stats =
        ComputeStats(doc.m_config, doc.Samples(), window.first, window.last);

    const QString title = Q("Сводка записи " + LoggerName(doc.m_config));
    return OnePagePdf(QPageLayout::Portrait, title, [&](QPdfWriter& writer, QPainter& painter) {
        const int margin = MmToPixels(kMarginMm);
        const int gap = MmToPixels(4);
        // The writer's size is in device pixels, so the margins are measured in the same unit.
        const int width = writer.width() - 2 * margin;
        const int bottom = writer.height() - margin;
        PageText text(painter, margin, width);

        QFont title = PdfTextFont(14, QFont::Bold);
        QFont body = PdfTextFont(9);
        QFont verdictFont = PdfTextFont(9, QFont::Bold);
        QFont small = PdfTextFont(8);

        const QStringList titleLines{QStringLiteral("Сводка записи")};
        const QStringList header = HeaderLines(doc, source);
        const QStringList figures = stats ? FigureLines(*stats, doc.m_config) : QStringList{};
        const QString verdict = stats ? Q(VerdictText(*stats, doc.m_config)) : QString{};
        const QStringList excursions = stats ? ExcursionLines(*stats, doc.m_config) : QStringList{};
        const QString made =
            Q(std::string("Termix ") + TERMIX_VERSION + ", создано " + StampText(source.madeAt));
        const QString pageNumber = QStringLiteral("Страница 1 / 1");
        // Each sign-off row is 9 mm tall and is measured in the body font.
        const SignOffBlock signOff(body, painter.device(), MmToPixels(9));

        // The page is laid out from the top: each Draw returns the y below its text, and a gap is
        // added after it.
        int y = margin;
        y = text.Draw(title, titleLines, y) + gap / 2;
        y = text.Draw(body, header, y) + gap;
        y = text.Draw(body, figures, y) + gap / 2;
        if (!verdict.isEmpty()) {
            y = text.DrawWrapped(verdictFont, verdict, y) + gap / 2;
        }

        // The chart takes what the texts leave.
        const int footHeight = text.Height(small, {made});
        // Below the chart must come a gap, the excursions, another gap, the sign-off, a gap and
        // the footer. The chart takes whatever height is left above them.
        const int below = text.Height(small, excursions) + signOff.Height() + footHeight + 3 * gap;
        // Example: bottom 3000, below 900 and y 800 leave a chart of 1300 pixels, unless that is
        // less than 55 mm.
        const int chartHeight = std::max(bottom - below - y, MmToPixels(kMinimumChartHeightMm));
        const QRect chart(margin, y, width, chartHeight);
        DrawSummaryChart(painter, chart, ChartData{doc.Samples(), window, &doc.m_config});
        // chart.bottom() + 1 is y + chartHeight.
        y = chart.bottom() + 1 + gap;

        y = text.Draw(small, excursions, y) + gap;
        signOff.Draw(painter, margin, width, y, MmToPixels(0.2));

        // The footer is pinned to the bottom margin, wherever the flowing text ends. The page
        // number goes at the right of the same row.
        const int footTop = bottom - footHeight;
        text.Draw(small, {made}, footTop);
        painter.setFont(small);
        painter.setPen(Qt::black);
        painter.drawText(QRect(margin, footTop, width, footHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, pageNumber);
    });
}
