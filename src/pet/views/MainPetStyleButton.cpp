/*
 * Builds a clickable card from three stacked labels: background, content picture and title.
 * setContentImageUrl keeps the loaded picture at full size in m_content, and layoutParts makes a
 * fitted copy of it for the current scale. Both setScale and the arrival of a picture end in
 * layoutParts. The labels ignore the mouse, so presses land on the button itself.
 */
#include "pet/views/MainPetStyleButton.h"

#include "pet/views/PetPanelLayout.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace lumiaro {

using namespace petpanel;

MainPetStyleButton::MainPetStyleButton(const QString& title, const QString& normalBackground,
                                       const QString& selectedBackground, const QString& imageUrl,
                                       QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_normalBackground(normalBackground)
    , m_selectedBackground(selectedBackground)
{
    setObjectName(QStringLiteral("petStyleButton"));
    const DesignScale::Scaler px(this);
    setFixedSize(px(kButtonWidth), px(kButtonHeight));
    m_background = new QLabel(this);
    m_background->setScaledContents(true);
    m_background->setPixmap(uiutils::LegacyImageLoader::loadLocalCached(m_normalBackground));
    m_contentLabel = new QLabel(this);
    m_contentLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel = new QLabel(m_title, this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(StyleSheet::label(Palette::kWhite));
    for (QLabel* label : {m_background, m_contentLabel, m_titleLabel})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The labels must exist by now, because a finished load lays them out.
    setContentImageUrl(imageUrl);
    setScale(px.factor());
}

void MainPetStyleButton::setContentImageUrl(const QString& url)
{
    m_imageUrl = url;
    if (url.isEmpty()) {
        m_content = QPixmap();
        m_contentLabel->clear();
        return;
    }
    const QPointer<MainPetStyleButton> self(this);
    uiutils::LegacyImageLoader::loadPixmap(this, url, [self, url](const QPixmap& pixmap) {
        // The button may be gone or may have been given another URL by the time the picture
        // arrives, and such a late answer is dropped. A failed load leaves the previous picture in
        // place.
        if (!self || pixmap.isNull() || self->m_imageUrl != url)
            return;
        self->m_content = pixmap;
        self->layoutParts(DesignScale::scale(self));
    });
}

void MainPetStyleButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The early return above relies on the constructor having loaded the normal background, which
    // matches the initial unselected state.
    m_background->setPixmap(uiutils::LegacyImageLoader::loadLocalCached(
        selected ? m_selectedBackground : m_normalBackground));
}

void MainPetStyleButton::setScale(double scale)
{
    const DesignScale::Scaler px(scale);
    setFixedSize(px(kButtonWidth), px(kButtonHeight));
    QFont font = this->font();
    font.setPixelSize(px(kButtonTitlePixels));
    m_titleLabel->setFont(font);
    // layoutParts centres by width(), so the fixed size is set before it.
    layoutParts(scale);
}

void MainPetStyleButton::layoutParts(double scale)
{
    const DesignScale::Scaler px(scale);
    m_background->setGeometry(0, 0, px(kButtonBackgroundSide), px(kButtonBackgroundSide));
    const int side = px(kButtonContentSide);
    m_contentLabel->setGeometry((width() - side) / 2, px(kButtonContentTop), side, side);
    m_titleLabel->setGeometry(0, px(kButtonTitleTop), width(), px(kButtonTitleHeight));
    if (m_content.isNull())
        return;
    // Fitting starts from the full-size picture, so repeated rescaling loses no quality. With side
    // 280 and ratio 1.5 the box is 420 device pixels, and a picture twice as wide as high becomes
    // 420x210, shown as 280x140 in the middle of the label.
    const qreal ratio = devicePixelRatioF();
    const int devicePixels = std::max(1, qRound(side * ratio));
    QPixmap fitted =
        m_content.scaled(devicePixels, devicePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    m_contentLabel->setPixmap(fitted);
}

void MainPetStyleButton::mousePressEvent(QMouseEvent* event)
{
    // Fires on the press, not the release, and for any mouse button.
    emit clicked();
    QWidget::mousePressEvent(event);
}

}
