/*
 * Lays out a back button and an optional title picture from sizes in design pixels, multiplied by
 * the stored `m_scale`. Setters that change a size or the title end in `updateLayout`, while
 * `setScale` merely stores its number, so the caller must lay out afterwards. A click goes to the
 * handler if one is set, otherwise out as the signal.
 */
#include "ui/strips/WindowBackWidget.h"

#include "ui/controls/BotHoverButton.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/paint/Pixmaps.h"
#include "ui/strips/StripStyle.h"
#include "ui/style/DesignScale.h"

#include <QLabel>

#include <utility>

namespace {

constexpr int kHeight = 60;
constexpr int kTitleGap = 16;
constexpr QSize kTitleSize{230, 46};
constexpr const char* kArrowIcon = ":/Lumiaro/resources/icon_bot_selection_back.png";

}

WindowBackWidget::WindowBackWidget(QWidget* parent)
    : QWidget(parent)
    , m_button(new BotHoverButton(this))
    , m_titleLabel(new QLabel(this))
    , m_scale(DesignScale::scale(parent))
{
    // The scale starts from the parent's window, or from the fallback for a null parent, and stays
    // at that number until `setScale` replaces it.
    setAttribute(Qt::WA_TranslucentBackground);
    m_button->setCursor(Qt::PointingHandCursor);
    m_titleLabel->hide();
    connect(m_button, &QPushButton::clicked, this, &WindowBackWidget::onBackClicked);
    setBackIcon({});
    setHoverBackground(false);
    updateLayout();
}

void WindowBackWidget::setTitleImage(const QString& path)
{
    m_titleImagePath = path;
    m_titleImage = path.isEmpty() ? QPixmap() : lumiaro::readPixmapFile(path);
    updateLayout();
}

void WindowBackWidget::setBackIcon(const QString& path)
{
    m_button->setIcon(lumiaro::readIconFile(path.isEmpty() ? kArrowIcon : path));
    const int side = DesignScale::Scaler(m_scale)(m_iconSize);
    m_button->setIconSize({side, side});
}

void WindowBackWidget::setBackHoverIcon(const QString& path)
{
    m_button->setHoverIconPath(path);
}

void WindowBackWidget::setBackIconSize(int size)
{
    // `exchange` stores the new size and yields the old one, so an unchanged size costs no layout.
    if (std::exchange(m_iconSize, size) == size)
        return;
    updateLayout();
}

void WindowBackWidget::setHoverBackground(bool tinted)
{
    m_hoverBackground = tinted;
    m_button->setStyleSheet(
        StripStyle::bareButton(tinted ? StripStyle::Tint::Grey : StripStyle::Tint::None));
}

void WindowBackWidget::setBackHandler(std::function<void()> handler)
{
    m_backHandler = std::move(handler);
}

void WindowBackWidget::updateLayout()
{
    const DesignScale::Scaler px(m_scale);
    const int side = px(m_iconSize);
    // Centred by height: at scale 0.5 the strip is 30 high and the default icon 23, so the button
    // starts at (30 - 23) / 2 = 3.
    m_button->setGeometry(0, (px(kHeight) - side) / 2, side, side);
    m_button->setIconSize(m_button->size());

    const QSize title = px(kTitleSize);
    m_titleLabel->setFixedSize(title);
    m_titleLabel->move(side + px(kTitleGap), (px(kHeight) - title.height()) / 2);
    // Fitted from the picture as it was read, so repeated layouts do not add up scaling losses.
    m_titleLabel->setPixmap(fittedToLogical(m_titleImage, title, devicePixelRatioF()));
    m_titleLabel->setVisible(!m_titleImage.isNull());
}

QSize WindowBackWidget::preferredSize() const
{
    const DesignScale::Scaler px(m_scale);
    // At scale 1 with the default icon, a title makes the width 46 + 16 + 230 = 292; without one
    // it is 46. These terms must match the positions in `updateLayout`, or the title is cut off.
    const int title = m_titleImage.isNull() ? 0 : px(kTitleGap) + px(kTitleSize.width());
    return {px(m_iconSize) + title, px(kHeight)};
}

void WindowBackWidget::onBackClicked()
{
    // A copy, because going back may destroy the page and this strip with it.
    if (const auto handler = m_backHandler)
        handler();
    else
        emit backClicked();
}
