// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartFonts.h"

#include "chart/ChartScales.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <map>
#include <tuple>

namespace {

// DejaVu Sans is the default face where the program runs and has the same metrics everywhere;
// naming it keeps the texts from moving with the desktop's font setting.
QFont BoldFont(int pixelSize, QFont::HintingPreference hinting) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Bold);
    f.setItalic(false);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(hinting);
    return f;
}

// The probe text in black on white, one pixel to a bit of truth.
QImage Render(const QFont& font) {
    const QString text = QStringLiteral("Ниж. граница (Т) Температура 0123456789-.(CF)");
    const QFontMetrics fm(font);
    QImage image(fm.horizontalAdvance(text) + 2 * fm.height(), 2 * fm.height(),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(fm.height(), fm.ascent()), text);
    return image;
}

struct Strokes {
    int ink = 0;
    int runs = 0;     // horizontal runs of ink
    int wideRuns = 0; // of them, those at least two pixels long
};

Strokes StrokesOf(const QFont& font) {
    const QImage image = Render(font);
    Strokes s;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int run = 0;
        for (int x = 0; x <= image.width(); ++x) {
            if (x < image.width() && qRed(line[x]) < 128) {
                ++run;
                ++s.ink;
            } else if (run > 0) {
                ++s.runs;
                s.wideRuns += run >= 2 ? 1 : 0;
                run = 0;
            }
        }
    }
    return s;
}

struct BoldRendering {
    QFont::HintingPreference hinting = QFont::PreferDefaultHinting;
    bool overstrike = false;
};

// DejaVu Sans Bold comes out with one-pixel strokes at some sizes, and the labels then read as
// regular text. At 13 to 16 pixels the hinting thins it: where the hinted text has clearly
// less ink than the outline, the outline is drawn unhinted. Below 9 pixels most strokes are a
// pixel wide either way: there the text is drawn twice, a pixel apart.
BoldRendering BoldRenderingAt(int pixelSize) {
    static std::map<int, BoldRendering> chosen;
    auto it = chosen.find(pixelSize);
    if (it == chosen.end()) {
        const Strokes hinted = StrokesOf(BoldFont(pixelSize, QFont::PreferDefaultHinting));
        const Strokes outline = StrokesOf(BoldFont(pixelSize, QFont::PreferNoHinting));
        BoldRendering r;
        if (hinted.ink * 100 < outline.ink * 85) {
            r.hinting = QFont::PreferNoHinting;
        }
        const Strokes& used = r.hinting == QFont::PreferNoHinting ? outline : hinted;
        r.overstrike = used.wideRuns * 2 < used.runs;
        it = chosen.emplace(pixelSize, r).first;
    }
    return it->second;
}

QFont BoldFont(int pixelSize) {
    return BoldFont(pixelSize, BoldRenderingAt(pixelSize).hinting);
}

struct Metrics {
    int pixelSize = 1;
    int height = 0;
    int ascent = 0;
    int measureWidth = 0;
};

Metrics Measure(int pixelSize, const QPaintDevice* device) {
    const QFontMetrics fm(BoldFont(pixelSize), device);
    return {pixelSize, fm.height(), fm.ascent(),
            fm.horizontalAdvance(QString::fromUtf8(kLabelMeasureText))};
}

// The largest pixel size whose cell is not taller than asked; the smallest size when even
// that one is taller.
Metrics Search(int cellHeight, const QPaintDevice* device) {
    // DejaVu's cell is about 1.16 of its pixel size; start there and walk.
    int size = std::max(1, (cellHeight * 100) / 116);
    Metrics m = Measure(size, device);
    while (m.height > cellHeight && size > 1) {
        m = Measure(--size, device);
    }
    for (;;) {
        const Metrics bigger = Measure(size + 1, device);
        if (bigger.height > cellHeight) {
            return m;
        }
        m = bigger;
        ++size;
    }
}

} // namespace

CellFont MakeCellFont(int cellHeight, const QPaintDevice* device) {
    const int dpiY = device != nullptr ? device->logicalDpiY() : 0;
    // Only the painting thread comes here.
    static std::map<std::tuple<int, int>, Metrics> cache;
    const auto key = std::make_tuple(cellHeight, dpiY);
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, Search(std::max(1, cellHeight), device)).first;
    }
    const Metrics& m = it->second;
    QFont font = BoldFont(m.pixelSize);
    QFontMetrics metrics(font, device);
    // Hinted sizes skip some cell heights; the pixels to spare go above the text, where a
    // font keeps its internal leading.
    const int h = std::max(1, cellHeight);
    return {std::move(font),
            std::move(metrics),
            h,
            m.ascent + (h - m.height),
            m.measureWidth,
            h,
            BoldRenderingAt(m.pixelSize).overstrike};
}
