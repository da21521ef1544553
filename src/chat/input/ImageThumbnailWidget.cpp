/*
 * Stretches one thumbnail over its whole area and passes on its clicks. Removal by the user
 * empties and hides the widget before reporting it.
 */
#include "chat/input/ImageThumbnailWidget.h"

#include "chat/input/ThumbnailWidget.h"

namespace lumiaro {

ImageThumbnailWidget::ImageThumbnailWidget(QWidget* parent)
    : QWidget(parent)
    , m_thumbnail(new ThumbnailWidget(this))
{
    resize(ThumbnailWidget::kSide, ThumbnailWidget::kSide);
    m_thumbnail->setGeometry(0, 0, width(), height());
    connect(m_thumbnail, &ThumbnailWidget::imageClicked, this, &ImageThumbnailWidget::imageClicked);
    connect(m_thumbnail, &ThumbnailWidget::removeClicked, this,
            &ImageThumbnailWidget::onRemoveClicked);
}

// Unlike a removal by the user, this neither hides the widget nor emits imageRemoved.
void ImageThumbnailWidget::clear()
{
    m_thumbnail->clear();
}

void ImageThumbnailWidget::onRemoveClicked()
{
    m_thumbnail->clear();
    hide();
    emit imageRemoved();
}

void ImageThumbnailWidget::resizeEvent(QResizeEvent* event)
{
    m_thumbnail->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}

}
