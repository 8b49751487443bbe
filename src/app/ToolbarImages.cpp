// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ToolbarImages.h"

#include <QPainter>
#include <array>

namespace {

// The background colour of the strip. SplitMaskedImages turns every pixel of this colour
// transparent, so the pictures must not use it.
const QColor kMask(255, 0, 255);

// Colours of one set; the hot set is brighter so the button under the mouse stands out.
struct Palette {
    QColor outline, body, screen, accent, arrow, paper, folder, glass, disk;
};

// The hot set lightens the five fill colours by 25% and uses a brighter arrow and accent; outline
// and paper stay the same.
Palette MakePalette(bool hot) {
    Palette p{QColor(40, 40, 40),   QColor(120, 130, 145), QColor(170, 220, 170),
              QColor(200, 30, 30),  QColor(20, 140, 40),   QColor(250, 250, 250),
              QColor(235, 190, 60), QColor(180, 215, 245), QColor(40, 80, 160)};
    if (hot) {
        for (QColor* c : {&p.body, &p.screen, &p.folder, &p.glass, &p.disk})
            *c = c->lighter(125);
        p.arrow = QColor(30, 190, 60);
        p.accent = QColor(240, 40, 40);
    }
    return p;
}

// Draws the logger with its top-left corner at (x, y): the body (drawRect with a 1-pixel pen
// covers 10×15 pixels), a screen, two accent points and a plug below that reaches y + 17.
void Logger(QPainter& g, const Palette& p, int x, int y) {
    g.setPen(p.outline);
    g.setBrush(p.body);
    g.drawRect(x, y, 9, 14);
    g.setBrush(p.screen);
    g.drawRect(x + 2, y + 2, 5, 4);
    g.setPen(p.accent);
    g.drawPoint(x + 4, y + 10);
    g.drawPoint(x + 5, y + 10);
    g.setPen(p.outline);
    g.drawLine(x + 3, y + 15, x + 3, y + 17); // USB plug
    g.drawLine(x + 6, y + 15, x + 6, y + 17);
    g.drawLine(x + 3, y + 17, x + 6, y + 17);
}

// The logger on the left, and a green arrow pointing down to a line on the right.
void Download(QPainter& g, const Palette& p) {
    Logger(g, p, 2, 2);
    g.setPen(p.outline);
    g.setBrush(p.arrow);
    const QPolygon arrow{{16, 4}, {20, 4}, {20, 11}, {23, 11}, {18, 17}, {13, 11}, {16, 11}};
    g.drawPolygon(arrow);
    g.setPen(p.outline);
    g.drawLine(13, 20, 23, 20);
}

// Three lines with knobs. Knob x = 15 + (i*3)%7 gives 15, 18 and 21, so the knobs step to the
// right.
void Setup(QPainter& g, const Palette& p) {
    Logger(g, p, 2, 2);
    g.setPen(p.outline);
    for (int i = 0; i < 3; ++i) {
        const int y = 5 + i * 6;
        g.drawLine(14, y, 22, y);
        g.setBrush(p.accent);
        g.drawRect(15 + (i * 3) % 7, y - 2, 2, 4);
    }
}

// The darker back of the folder, then a sheet of paper, then the front flap drawn last, covering
// the lower part of the sheet.
void Open(QPainter& g, const Palette& p) {
    g.setPen(p.outline);
    g.setBrush(p.folder.darker(115));
    g.drawPolygon(QPolygon{{2, 5}, {8, 5}, {10, 7}, {19, 7}, {19, 18}, {2, 18}});
    g.setBrush(p.paper);
    g.drawRect(5, 3, 11, 9);
    g.setBrush(p.folder);
    g.drawPolygon(QPolygon{{2, 18}, {6, 10}, {23, 10}, {19, 18}});
}

// A square in the disk colour, a paper label with an accent line on it, and a body-coloured block
// with a dark slot.
void SaveAs(QPainter& g, const Palette& p) {
    g.setPen(p.outline);
    g.setBrush(p.disk);
    g.drawRect(2, 2, 19, 18);
    g.setBrush(p.paper);
    g.drawRect(5, 2, 13, 8);
    g.setPen(p.accent);
    g.drawPolyline(QPolygon{{6, 8}, {9, 5}, {12, 7}, {16, 3}});
    g.setPen(p.outline);
    g.setBrush(p.body);
    g.drawRect(7, 14, 9, 6);
    g.fillRect(13, 15, 2, 4, p.outline);
}

// Paper feeding in at the top, the printer body, an output sheet with two lines of text, and a
// green point on the body.
void Print(QPainter& g, const Palette& p) {
    g.setPen(p.outline);
    g.setBrush(p.paper);
    g.drawRect(6, 2, 11, 8);
    g.setBrush(p.body);
    g.drawRect(2, 9, 19, 8);
    g.setBrush(p.paper);
    g.drawRect(6, 14, 11, 7);
    g.setPen(p.outline);
    g.drawLine(8, 17, 15, 17);
    g.drawLine(8, 19, 13, 19);
    g.setPen(p.arrow);
    g.drawPoint(18, 11);
}

// A framed chart line with arrows at the four corners.
void ViewAll(QPainter& g, const Palette& p) {
    g.setPen(p.outline);
    g.setBrush(p.paper);
    g.drawRect(4, 4, 15, 14);
    g.setPen(p.accent);
    g.drawPolyline(QPolygon{{5, 14}, {8, 9}, {11, 12}, {14, 7}, {18, 10}});
    g.setPen(p.arrow);
    // Arrows out of the four corners: the whole run.
    for (auto [x, y, dx, dy] : {std::array{1, 1, 1, 1}, std::array{22, 1, -1, 1},
                                std::array{1, 21, 1, -1}, std::array{22, 21, -1, -1}}) {
        // Each tuple gives a corner and the directions that point inward. E.g. {22,1,-1,1} draws
        // to (19,1), (22,4) and (20,3): two arms and a diagonal.
        g.drawLine(x, y, x + 3 * dx, y);
        g.drawLine(x, y, x, y + 3 * dy);
        g.drawLine(x, y, x + 2 * dx, y + 2 * dy);
    }
}

// A magnifier with a minus sign: a glass circle, a 3-pixel square-capped handle and a 2-pixel
// accent bar.
void ZoomOut(QPainter& g, const Palette& p) {
    g.setPen(QPen(p.outline, 1));
    g.setBrush(p.glass);
    g.drawEllipse(2, 2, 13, 13);
    g.setPen(QPen(p.outline, 3, Qt::SolidLine, Qt::SquareCap));
    g.drawLine(15, 15, 20, 20);
    g.setPen(QPen(p.accent, 2, Qt::SolidLine, Qt::FlatCap));
    g.drawLine(5, 9, 13, 9);
}

} // namespace

// Each picture is clipped and shifted into its own slot, so it draws in local coordinates and
// cannot spill into its neighbour; save/restore resets both before the next one. The order of the
// array gives the button order.
QImage DrawButtonStrip(bool hot) {
    QImage strip(kButtonWidth * kButtonCount, kButtonHeight, QImage::Format_RGB32);
    strip.fill(kMask);
    const Palette palette = MakePalette(hot);
    using Draw = void (*)(QPainter&, const Palette&);
    const std::array<Draw, kButtonCount> pictures{Download, Setup,   Open,   SaveAs,
                                                  Print,    ViewAll, ZoomOut};
    QPainter g(&strip);
    for (int i = 0; i < kButtonCount; ++i) {
        g.save();
        g.setClipRect(i * kButtonWidth, 0, kButtonWidth, kButtonHeight);
        g.translate(i * kButtonWidth, 0);
        pictures[static_cast<std::size_t>(i)](g, palette);
        g.restore();
    }
    return strip;
}

// Returns nothing for a width ≤ 0, a null image, or an image narrower than one picture. The mask
// colour is read from the bottom-left pixel with alpha forced opaque, and every pixel with the
// same RGB becomes fully transparent. The pictures number width / imageWidth, and leftover columns
// are dropped.
std::vector<QPixmap> SplitMaskedImages(const QImage& strip, int imageWidth) {
    std::vector<QPixmap> images;
    if (imageWidth <= 0 || strip.isNull() || strip.width() < imageWidth)
        return images;
    const QRgb mask = strip.pixel(0, strip.height() - 1) | 0xFF000000u;
    QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] | 0xFF000000u) == mask)
                line[x] = qRgba(0, 0, 0, 0);
    }
    const int count = argb.width() / imageWidth;
    images.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        images.push_back(
            QPixmap::fromImage(argb.copy(i * imageWidth, 0, imageWidth, argb.height())));
    return images;
}

// Each icon uses the normal picture for both Normal and Disabled and the hot picture for Active.
// If the hot strip gave fewer pictures, the icons beyond it get no Active picture.
std::vector<QIcon> MakeButtonIcons() {
    const std::vector<QPixmap> normal = SplitMaskedImages(DrawButtonStrip(false), kButtonWidth);
    const std::vector<QPixmap> hot = SplitMaskedImages(DrawButtonStrip(true), kButtonWidth);
    std::vector<QIcon> icons(normal.size());
    for (std::size_t i = 0; i < normal.size(); ++i) {
        icons[i].addPixmap(normal[i], QIcon::Normal);
        // A disabled button keeps its picture.
        icons[i].addPixmap(normal[i], QIcon::Disabled);
        if (i < hot.size())
            icons[i].addPixmap(hot[i], QIcon::Active);
    }
    return icons;
}
