// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "platform/CommandIds.h"
#include "platform/IniFile.h"
#include "support/ConfigBuilder.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

// Each test gets a shown view on its own document, with the settings file in a temporary folder
// and every title change collected in titles.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<CDataLoggerView>(doc, dir / "loggerconfig.ini");
        view->SetTitleHandler([this](const QString& t) { titles << t; });
        view->resize(400, 300);
        view->show();
        // Showing and resizing go through the event loop, so the test waits until the window image
        // reaches 400 × 300.
        ASSERT_TRUE(WaitUntil([&] { return view->WindowImage().size() == QSize(400, 300); }));
    }

    void SetRecording(int n) {
        // A recording of n samples taken every 10 seconds from a fixed start, with values cycling
        // through 100 to 149.
        const LoggerConfig config = ConfigBuilder()
                                        .Period(10)
                                        .Stamp({2020, 1, 2, 3, 4, 5})
                                        .Count(static_cast<std::uint32_t>(n));
        std::vector<std::int16_t> samples;
        for (int i = 0; i < n; ++i)
            samples.push_back(static_cast<std::int16_t>(100 + i % 50));
        doc.SetRecording(config, std::move(samples));
    }

    // Members are destroyed in reverse order, so the view goes before the document it uses and the
    // folder is removed last.
    TempDir dir;
    CDataLoggerDoc doc;
    std::unique_ptr<CDataLoggerView> view;
    QStringList titles;
};

QString U(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// The view paints its whole area itself, so Qt must not fill the background first.
TEST_F(ViewTest, NeverErasesItsBackground) {
    EXPECT_TRUE(view->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(view->autoFillBackground());
}

// Building the view alone writes its settings back to the INI file, here with 0 for these two
// keys.
TEST_F(ViewTest, ConstructionWritesTheSettingsBack) {
    IniFile ini(dir / "loggerconfig.ini");
    EXPECT_EQ(ini.ReadInt("VIEW CONFIG", "SELECTBACK", -1), 0);
    EXPECT_EQ(ini.ReadInt("VIEW CONFIG", "MASKENABLE", -1), 0);
}

TEST_F(ViewTest, PaintEventsOnlyShowTheImageUntilTheChartIsInvalidated) {
    SetRecording(200);
    // InvalidateChart redraws the chart at once: the count of full paints is already 1 when it
    // returns.
    view->InvalidateChart();
    EXPECT_EQ(view->FullPaintCount(), 1);
    EXPECT_TRUE(doc.m_bDrawn);

    // Something drawn straight into the window's image stays through plain paint events.
    view->WindowImage().setPixel(5, 5, qRgb(1, 2, 3));
    // A plain repaint only copies the image to the screen, so the pixel drawn by hand stays and no
    // full paint is counted.
    view->update();
    QCoreApplication::processEvents();
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(1, 2, 3));
    EXPECT_EQ(view->FullPaintCount(), 1);

    // Invalidating draws the chart again over the whole image, and the pixel drawn by hand is
    // gone.
    view->InvalidateChart();
    EXPECT_EQ(view->FullPaintCount(), 2);
    EXPECT_NE(QColor(view->WindowImage().pixel(5, 5)), QColor(1, 2, 3));
}

TEST_F(ViewTest, ResizeRedrawsTheChartAtTheNewSize) {
    SetRecording(200);
    view->InvalidateChart();
    const int paints = view->FullPaintCount();
    // A resize leads to a full paint at the new size, and the test waits for it to happen.
    view->resize(500, 320);
    ASSERT_TRUE(WaitUntil([&] { return view->FullPaintCount() > paints; }));
    EXPECT_EQ(view->WindowImage().size(), QSize(500, 320));
}

TEST_F(ViewTest, TitleIsRebuiltOnceByTheFirstFullPaintAfterAFileName) {
    // Three states come in turn: no file name, a name with no data (the title stays pending), then
    // data.
    view->InvalidateChart(); // empty: no title
    doc.SetFileName("run1.rec0");
    view->InvalidateChart();
    EXPECT_TRUE(titles.isEmpty()); // the empty chart leaves it pending
    SetRecording(20);
    view->InvalidateChart();
    // The second full paint after the recording adds no title: the title is rebuilt only once for
    // each file name.
    view->InvalidateChart();
    EXPECT_EQ(titles, QStringList{U("Конфигуратор ВЕЛТА Термикс-Т [run1.rec0]")});
}

TEST_F(ViewTest, ContextMenuHasItsOwnTextsAndMarksOnlyExactOnes) {
    // A value of 2 is stored before a new view is built, so that view reads it when it is
    // constructed.
    IniFile(dir / "loggerconfig.ini").WriteInt("VIEW CONFIG", "YGRIDENABLE", 2);
    view = std::make_unique<CDataLoggerView>(doc, dir / "loggerconfig.ini");
    std::unique_ptr<QMenu> menu = view->MakeContextMenu();
    QStringList items;
    // Each item is written as its command id, its text and " *" when it is checked; separators are
    // written as "-".
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            items << QStringLiteral("-");
        else
            items << QStringLiteral("%1 %2%3")
                         .arg(a->data().toInt())
                         .arg(a->text())
                         .arg(a->isChecked() ? QStringLiteral(" *") : QString());
    }
    EXPECT_EQ(items, (QStringList{
                         U("32797 Температура *"),
                         U("32798 Нижняя аварийная граница температуры *"),
                         U("32799 Верхняя аварийная граница температуры *"),
                         U("-"),
                         U("32810 Полностью черный *"),
                         U("32811 Полностью белый"),
                         U("32823 Черный и красный"),
                         U("32824 Черный и синий"),
                         U("-"),
                         U("32820 Ось Х *"),
                         U("32821 Ось Y"),
                         U("-"),
                         U("32822 Точки измерения на графике"),
                     }));
    // The stored 2 is not shown as a check in the menu, yet the command state reads it as set.
    EXPECT_EQ(view->IsCommandChecked(ID_GRID_Y), std::optional<bool>(true));

    // A chosen item runs like the menu bar's command: a stored 2 toggles to 1.
    menu->actions()[10]->trigger();
    // Action 10 is the Y axis item, counting the separators; triggering it stores 1 in both the
    // view's settings and the file.
    EXPECT_EQ(view->Settings().m_nGridY, 1);
    EXPECT_EQ(IniFile(dir / "loggerconfig.ini").ReadInt("VIEW CONFIG", "YGRIDENABLE", -1), 1);
}

TEST_F(ViewTest, OtherCommandsAreNotViewCommands) {
    // A command the view does not own is not handled, and its check state has no value.
    EXPECT_FALSE(view->OnViewCommand(ID_FILE_OPEN));
    EXPECT_FALSE(view->IsCommandChecked(ID_ZOOM_OUT).has_value());
}

TEST_F(ViewTest, ZoomCommandsWithoutARecordingDoNothing) {
    // Without a recording, zooming out and viewing all leave the chart alone, so no full paint is
    // counted.
    const int paints = view->FullPaintCount();
    view->OnZoomOut();
    view->OnViewAll();
    EXPECT_EQ(view->FullPaintCount(), paints);
}
