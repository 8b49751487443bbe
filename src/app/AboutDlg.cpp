// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutDlg.h"

#include "app/HelpFile.h"
#include "platform/MessageBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The program's emblem: a thermometer beside a temperature curve.
QPixmap Emblem() {
    // The picture is 90 by 40 pixels on white: the thermometer takes the left edge and the curve
    // spans x 26 to 86.
    QPixmap picture(90, 40);
    picture.fill(Qt::white);
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(60, 60, 60), 1.5));
    g.setBrush(Qt::white);
    // The tube is drawn before the bulb so the bulb's fill covers the tube's lower end. The red
    // column then fills x 10.5 to 13.5 from y 14 to 28, over both shapes, and joins them.
    g.drawRoundedRect(QRectF(8, 3, 8, 26), 4, 4);
    g.setBrush(QColor(200, 30, 30));
    g.drawEllipse(QPointF(12, 31), 6, 6);
    g.fillRect(QRectF(10.5, 14, 3, 14), QColor(200, 30, 30));
    g.setPen(QPen(QColor(200, 30, 30), 2));
    // y grows downward, so the smaller values are the higher points of the curve.
    g.drawPolyline(QPolygonF{{26, 30}, {38, 16}, {50, 22}, {62, 8}, {74, 14}, {86, 6}});
    g.setPen(QPen(QColor(60, 60, 60), 1, Qt::DashDotLine));
    g.drawLine(QPointF(26, 34), QPointF(86, 34));
    return picture;
}

} // namespace

CAboutDlg::CAboutDlg(MessageBoxes& boxes, UrlOpener openUrl, QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_openUrl(std::move(openUrl)) {
    setWindowTitle(QStringLiteral("О программе"));
    // The numbers are kept as dynamic Qt properties named dialogId and controlId on the dialog and
    // on each control.
    setProperty("dialogId", 100);

    auto* picture = new QLabel(this);
    picture->setPixmap(Emblem());
    picture->setProperty("controlId", 173);

    auto* text = new QLabel(QStringLiteral("Конфигуратор ВЕЛТА Термикс-Т. Версия: 1.0"), this);

    // The button is flat, underlined and in the palette's link colour so that it looks like a
    // link. With autoDefault off, Enter goes to OK and not to it.
    auto* site = new QPushButton(QString::fromUtf8(kSiteCaption), this);
    site->setFlat(true);
    site->setAutoDefault(false);
    site->setCursor(Qt::PointingHandCursor);
    site->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    site->setProperty("controlId", 1102);
    connect(site, &QPushButton::clicked, this, &CAboutDlg::OnSiteLink);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->setProperty("controlId", 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(text);
    right->addWidget(site, 0, Qt::AlignRight);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Only a failed open shows a message; a successful one stays silent.
void CAboutDlg::OnSiteLink() {
    if (!m_openUrl(QUrl(QString::fromUtf8(kSiteUrl))))
        m_boxes.Show("::Ошибка открытия ссылки!", MessageIcon::None, MessageButtons::Ok);
}
