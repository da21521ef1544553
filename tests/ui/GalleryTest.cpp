/*
 * Renders the shared widgets, the confirm dialog and the image preview in real windows, saves a
 * picture of each scene for people to look at, and checks the same pictures for signs of drawing.
 * The checks count distinct colours in a region, so they catch a blank widget but not a wrong one.
 * Order matters throughout: a window has to be exposed and laid out before positions are mapped or
 * overlays are placed, and the grab comes last.
 */
#include "Gallery.h"

#include "ui/animation/WaveformWidget.h"
#include "ui/controls/FloatBallVisibilityToggle.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/controls/VolumeSliderPopup.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/dialogs/ImagePreviewDialog.h"
#include "ui/glass/FrostedGlassAttacher.h"
#include "ui/glass/GlassPanel.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/text/DuotoneTextLabel.h"
#include "ui/text/ElideLabel.h"
#include "ui/text/MappedImageTextWidget.h"
#include "ui/window/WindowBase.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;

namespace {

/// One cell of the gallery: a caption above the widget.
QWidget* cell(QWidget* parent, const QString& caption, QWidget* content)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    auto* title = new QLabel(caption, box);
    title->setStyleSheet("color: #E8ECF5; font-size: 12px;");
    column->addWidget(title);
    // Adding the content to the layout makes the box its parent, whatever parent it was created
    // with. The alignment keeps it at its own size instead of being stretched to the column's
    // width.
    column->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    return box;
}

/// What the product's pages stand on: a drawn scene.
constexpr const char* kScene = ":/Lumiaro/resources/chat_bg.jpg";

/// A card of the settings pages, which the switches are made for.
QWidget* settingsCard(QWidget* parent, QWidget* content)
{
    auto* card = new QWidget(parent);
    card->setObjectName("settingsCard");
    card->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector limits the cream background to the card itself, so the label
    // and the switch inside do not inherit it.
    card->setStyleSheet("QWidget#settingsCard { background: #FFF8EE; border-radius: 10px; }");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    auto* label = new QLabel("显示悬浮球", card);
    label->setStyleSheet("color: #333333; font-size: 14px; background: transparent;");
    row->addWidget(label);
    row->addSpacing(16);
    row->addWidget(content);
    return card;
}

// Pairs a caption with the widget whose rectangle is checked later. For the switches that is the
// whole card, not the switch alone.
struct Shown {
    QString name;
    QWidget* widget;
};

}

TEST(Gallery, SharedWidgetsDrawTheirContent)
{
    WindowBase window;
    window.setWindowTitle("控件一览");
    window.resize(1280, 720);
    window.setBackgroundImage(kScene);
    auto* grid = new QGridLayout(window.contentArea());
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setSpacing(16);
    QWidget* area = window.contentArea();

    auto* on = new ToggleSwitch(area);
    on->setChecked(true);
    auto* off = new ToggleSwitch(area);
    auto* toggle = new FloatBallVisibilityToggle(area);
    toggle->setChecked(true);

    auto* duotone = new DuotoneTextLabel(area);
    duotone->setFrontColor(QColor("#FFE3A3"));
    duotone->setBackColor(QColor("#7A4A12"));
    duotone->setLayerOffset(2, 2);
    duotone->setText("双色标题 Lumiaro");

    auto* elided = new ElideLabel(area);
    elided->setFixedWidth(180);
    elided->setStyleSheet("color: white;");
    elided->setFullText("一段放不下的很长很长很长很长的说明文字");

    auto* price = new MappedImageTextWidget(
        area, "[coin] 1280 金币，再加 [token] 30 能量，首次购买还送一张周卡",
        membershipBadgeIcons(),
        {.width = 420,
         .fontStyle = 1,
         .fontSize = 24,
         .color = QColor("#FFFFFF"),
         .imageSize = 26,
         .maxLines = 2});

    auto* loading = new LoadStateWidget(area);
    loading->setFixedSize(220, 90);
    loading->setState(LoadStateWidget::State::Loading);
    auto* failed = new LoadStateWidget(area);
    failed->setFixedSize(220, 90);
    failed->setState(LoadStateWidget::State::Failed);

    auto* wave = new WaveformWidget(area);
    wave->setFixedSize(160, 40);
    wave->setTheme(WaveformWidget::whiteTheme());
    wave->setLevel(0.8);

    auto* controls = new WindowControlWidget(area);
    controls->setFixedSize(220, 60);
    auto* back = new WindowBackWidget(area);
    back->setFixedSize(back->preferredSize());

    // The glass stands in an overlay of its own, frosted by the page under it as in the dialogs.
    auto* glassPlace = new QWidget(area);
    // An empty widget that only reserves a cell in the grid. The panel itself lives in the overlay
    // and is moved over this place once the layout has settled.
    glassPlace->setFixedSize(220, 90);
    auto* overlay = new QWidget(&window);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden explicitly, or it would appear together with the window before it has its size and
    // the panel its position.
    overlay->hide();
    auto* glass = new GlassPanel(overlay);
    glass->resize(220, 90);
    auto* glassText = new QLabel("毛玻璃面板", glass);
    glassText->setStyleSheet("color: #3A2A18; font-size: 16px; background: transparent;");
    glassText->move(20, 30);

    // Has no parent, so it is a window of its own: it is left out of the grid, is grabbed
    // separately at the end, and must be deleted by hand.
    auto* volume = new VolumeSliderPopup({}, nullptr);
    volume->setVolume(65);

    const Shown shown[] = {
        {"开关（开）", settingsCard(area, on)},
        {"开关（关）", settingsCard(area, off)},
        {"悬浮球开关", settingsCard(area, toggle)},
        {"双色文字", duotone},
        {"省略标签", elided},
        {"图文价格", price},
        {"加载中", loading},
        {"加载失败", failed},
        {"波形", wave},
        {"窗口按钮", controls},
        {"返回条", back},
        {"毛玻璃", glassPlace},
    };
    constexpr int kColumns = 3;
    // Fills the grid row by row: entry 7 goes to row 7 / 3 = 2, column 7 % 3 = 1, and the twelve
    // entries make four rows.
    for (int i = 0; i < int(std::size(shown)); ++i)
        grid->addWidget(cell(area, shown[i].name, shown[i].widget), i / kColumns, i % kColumns);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50); // Pictures only: time for the posted layouts before the glass is placed.
    // The overlay takes the window's whole rectangle, so both share one origin and a point mapped
    // to the window can be used unchanged as a position inside the overlay.
    overlay->setGeometry(window.rect());
    // The mapping is valid only now: before the layouts have run, the placeholder has not reached
    // its final position.
    glass->move(glassPlace->mapTo(&window, QPoint()));
    FrostedGlassAttacher::attach(overlay, glass);
    overlay->show();
    // Raised above the content area, which would otherwise be able to cover the glass.
    overlay->raise();
    ASSERT_FALSE(glass->backdrop().isNull()) << "the glass got nothing to frost";

    // The window is already visible, so showing it again changes nothing; the call is used for its
    // wait, which lets the overlay paint before the grab.
    const QImage picture = gallery::shoot(window);
    ASSERT_FALSE(picture.isNull());
    const double ratio = window.devicePixelRatioF();
    picture.save(gallery::picturePath("widgets", ratio));

    for (const auto& [name, widget] : shown) {
        // The widgets sit at different depths, in cells and cards, so their rectangles are mapped
        // to the window, whose coordinates the picture uses.
        const QRect area(widget->mapTo(&window, QPoint()), widget->size());
        // A flat fill with a single second colour still counts as blank; a third colour is needed.
        // For the glass entry the rectangle is the placeholder's, which the 220 × 90 panel covers
        // exactly.
        EXPECT_GT(gallery::colourCount(picture, area), 2) << qPrintable(name) << " is blank";
        EXPECT_TRUE(window.rect().contains(area)) << qPrintable(name) << " is cut off";
    }

    volume->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(volume));
    const QImage slider = volume->grab().toImage();
    slider.save(gallery::picturePath("volume-slider", ratio));
    EXPECT_GT(gallery::colourCount(slider, volume->rect()), 2);
    delete volume;
}

TEST(Gallery, ConfirmDialogCoversItsWindow)
{
    WindowBase window;
    window.resize(1280, 720);
    window.setBackgroundImage(kScene);
    window.setWindowTitle("确认");
    auto* dialog = new ConfirmDialog(window.contentArea());
    dialog->setTexts("退出登录", "退出后需要重新登录，聊天记录会保留在本机。确定要退出吗？", "确定",
                     "取消");
    // The window is not visible yet; shoot() shows it and grabs both together.
    dialog->show();
    const QImage picture = gallery::shoot(window);
    ASSERT_FALSE(picture.isNull());
    picture.save(gallery::picturePath("confirm-dialog", window.devicePixelRatioF()));
    EXPECT_GT(gallery::colourCount(picture, window.rect()), 8);
}

TEST(Gallery, ImagePreviewShowsThePictureOverTheDimmedPage)
{
    WindowBase window;
    window.resize(1280, 720);
    window.setBackgroundImage(kScene);
    window.setWindowTitle("图片预览");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Loaded from the resources and checked first, so that a missing picture is not mistaken for a
    // failure of the preview.
    const QPixmap shot(":/Lumiaro/resources/bg_room.png");
    ASSERT_FALSE(shot.isNull());
    auto* preview = ImagePreviewDialog::showPreview(shot, window.contentArea());
    ASSERT_NE(preview, nullptr);
    const QImage picture = gallery::shoot(window);
    ASSERT_FALSE(picture.isNull());
    picture.save(gallery::picturePath("image-preview", window.devicePixelRatioF()));
    // displayedRect() is in the preview's own coordinates. Only its corner needs mapping, as the
    // size is the same in the window.
    const QRect shown(preview->mapTo(&window, preview->displayedRect().topLeft()),
                      preview->displayedRect().size());
    // The threshold is far higher than for the widgets because a detailed picture is expected
    // here, not a dimmed flat area.
    EXPECT_GT(gallery::colourCount(picture, shown), 50) << "the picture is blank";
}
