/*
 * Shows three window buttons over a stretched background picture and turns their clicks into
 * signals; the window itself is not touched here. The constructor makes the buttons, loads the
 * icons and then picks the maximize look, which later calls to `setMaximizedState` switch.
 * Resizing places the buttons from the right edge, and painting keeps a copy of the background
 * scaled to the widget's device pixels.
 */
#include "ui/strips/WindowControlWidget.h"

#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/DpiUtils.h"
#include "ui/style/StyleSheet.h"

#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kButtonSide = 32;
constexpr int kButtonGap = 26;
constexpr int kRightMargin = 21;

constexpr const char* kBackground = ":/Lumiaro/resources/titlebar_bg.png";
constexpr const char* kMinimizeIcon = ":/Lumiaro/resources/titlebar_minimize.png";
constexpr const char* kMaximizeIcon = ":/Lumiaro/resources/titlebar_expand.png";
constexpr const char* kRestoreIcon = ":/Lumiaro/resources/titlebar_narrow.png";
constexpr const char* kCloseIcon = ":/Lumiaro/resources/titlebar_close_white.png";

/// Halving step by step keeps a picture sharp when it is shrunk a lot.
QPixmap shrunkTo(QPixmap picture, QSize target, double dpr)
{
    // A 1000×200 picture for a 240×48 target goes to 500×100, then 250×50, and the last call does
    // the rest. The target must not be empty: with 0×0 this condition would hold forever, and
    // `physicalSize` rules that out by returning at least 1×1.
    while (picture.width() >= 2 * target.width() && picture.height() >= 2 * target.height())
        picture = scaledToPhysical(picture, picture.size() / 2, dpr);
    return scaledToPhysical(picture, target, dpr);
}

}

WindowControlWidget::WindowControlWidget(QWidget* parent)
    : QWidget(parent)
    , m_minimize(addButton("minimizeButton", StripStyle::Tint::Grey,
                           &WindowControlWidget::minimizeRequested))
    , m_maximize(addButton("maximizeButton", StripStyle::Tint::Grey,
                           &WindowControlWidget::maximizeRequested))
    , m_close(addButton("closeButton", StripStyle::Tint::Red, &WindowControlWidget::closeRequested))
{
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(false);
    // The selector names this class, so the clear background does not spill over to the buttons,
    // which carry sheets of their own.
    setStyleSheet(StyleSheet::clear("WindowControlWidget"));
    // Read on a worker while the page is built, once for every strip; the first paint takes it.
    HiDpiIcon::Prefetch(QString::fromLatin1(kBackground));
    m_minimize->setIcon(lumiaro::readIconFile(kMinimizeIcon));
    m_close->setIcon(lumiaro::readIconFile(kCloseIcon));
    // Both or neither, so the two states never mix a picture with a glyph.
    if (const QPixmap expand = lumiaro::readPixmapFile(kMaximizeIcon),
        narrow = lumiaro::readPixmapFile(kRestoreIcon);
        !expand.isNull() && !narrow.isNull()) {
        m_maximizeIcon = QIcon(expand);
        m_restoreIcon = QIcon(narrow);
    }
    // Must follow the icon loading, because a null `m_maximizeIcon` is what selects the text
    // glyphs.
    setMaximizedState(false);
}

// Runs from the constructor's initialiser list, before the icon and background members exist, so
// it must not use them.
QPushButton* WindowControlWidget::addButton(const char* name, StripStyle::Tint tint,
                                            void (WindowControlWidget::*request)())
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    // Pointer only: a space or Enter meant for the page must never close or shrink the window.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(StripStyle::flatButton(tint));
    connect(button, &QPushButton::clicked, this, request);
    return button;
}

void WindowControlWidget::setMaximizedState(bool maximized)
{
    // Testing one icon is enough, as the constructor sets both or neither.
    if (m_maximizeIcon.isNull()) {
        m_maximize->setIcon({});
        m_maximize->setText(maximized ? "❒" : "□");
        return;
    }
    m_maximize->setText({});
    m_maximize->setIcon(maximized ? m_restoreIcon : m_maximizeIcon);
}

void WindowControlWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const DesignScale::Scaler px(this);
    const int side = px(kButtonSide);
    // Works leftwards from the close button. At scale 1 and a width of 400, close starts at 400 -
    // 21 - 32 = 347, maximize 58 further left at 289, and minimize at 231.
    int left = width() - px(kRightMargin) - side;
    for (QPushButton* button : {m_close, m_maximize, m_minimize}) {
        button->setGeometry(left, (height() - side) / 2, side, side);
        button->setIconSize({side, side});
        left -= side + px(kButtonGap);
    }
}

void WindowControlWidget::paintEvent(QPaintEvent*)
{
    const QSize target = DpiUtils::physicalSize(size(), devicePixelRatioF());
    // Compared in device pixels, so a move to a screen with another pixel ratio rebuilds the
    // picture even when the logical size stays the same.
    if (m_background.size() != target)
        m_background = shrunkTo(HiDpiIcon::Picture(QString::fromLatin1(kBackground)), target,
                                devicePixelRatioF());
    QPainter(this).drawPixmap(rect(), m_background);
}
