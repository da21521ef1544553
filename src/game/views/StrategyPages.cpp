/*
 * Builds a stack of an image page and a video page with a cover above it, and switches between
 * them. Showing a page hides the cover; showing a failure selects the image page and lays the
 * cover over the stack's present geometry. The cover takes its place from that geometry and not
 * from the layout, so it must be laid again after a resize.
 */
#include "game/views/StrategyPages.h"

#include "game/views/StrategyErrorCover.h"
#include "game/views/StrategyStyle.h"
#include "game/views/StrategyTexts.h"
#include "ui/imagekit/ImageView.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"
#include "ui/video/VideoPlayerWidget.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumiaro {
namespace {

constexpr int kImagePage = 0;
constexpr int kVideoPage = 1;

}

StrategyPages::StrategyPages(QWidget& window)
    : m_stack(new QStackedWidget(&window))
    , m_imageView(new ImageView(m_stack))
    , m_player(nullptr)
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    // With ignored size policies the layout disregards the size hints of the content, so a large
    // picture does not push the window's size.
    m_stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imageView->setObjectName(QStringLiteral("videoPlayerImageLayer"));
    m_imageView->setTextFormat(Qt::PlainText);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setStyleSheet(StrategyStyle::image());
    m_imageView->setMinimumSize(1, 1);
    m_imageView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imageView->setFocusPolicy(Qt::NoFocus);
    m_imageView->setText(StrategyTexts::choose());
    m_player = new media::VideoPlayerWidget(m_stack);
    m_player->statusLabel()->hide();
    m_player->controlBar()->hide();
    m_player->setAutoFillBackground(false);
    // The image page goes in first and the video page second, so that their indexes match the
    // constants used to switch pages.
    m_stack->insertWidget(kImagePage, m_imageView);
    m_stack->insertWidget(kVideoPage, m_player);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack);
    m_errorCover = new StrategyErrorCover(&window);
}

void StrategyPages::showPage(StrategyContent::Type type)
{
    m_errorCover->hide();
    // Every type but Empty gets the loading text, a video included, although the video page then
    // hides it.
    m_imageView->setText(type == StrategyContent::Type::Empty ? StrategyTexts::choose()
                                                              : StrategyTexts::loading());
    m_stack->setCurrentIndex(type == StrategyContent::Type::Video ? kVideoPage : kImagePage);
}

void StrategyPages::showFailure()
{
    // Leaves the video page first, so that the cover comes up over the image page whichever page
    // was showing.
    m_stack->setCurrentIndex(kImagePage);
    m_errorCover->showOver(m_stack->geometry());
}

void StrategyPages::coverPages()
{
    m_errorCover->setGeometry(m_stack->geometry());
}

void StrategyPages::drop()
{
    m_imageView->clear();
    m_player->resetPlayback(media::VideoPlayerWidget::Empty);
}

QString StrategyPages::imageKey() const
{
    return m_imageView->request().cacheKey();
}

void StrategyPages::loadImage(const ImageRequest& request)
{
    m_imageView->setRequest(request);
}

void StrategyPages::setTextFont(const QFont& font)
{
    m_errorCover->setFont(font);
    m_imageView->setFont(font);
}

}
