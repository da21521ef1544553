#include "onboarding/tutorial/PromotionVideoWindow.h"

#include "audio/playback/FollowDefaultOutput.h"
#include "core/log/Log.h"
#include "onboarding/tutorial/TutorialStyle.h"
#include "sdk/pharox/Events.h"
#include "ui/window/IHostWindow.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

namespace {

constexpr char kTag[] = "PromotionVideoWindow";
constexpr QSize kSkipSize{70, 38};
constexpr int kSkipShadeAlpha = 4;
constexpr int kHoveredSkipShadeAlpha = 12;
constexpr qint64 kCopyBlock = 65536;

}

PromotionVideoWindow::PromotionVideoWindow(QWidget* parent)
    : BaseWidget(parent)
    , m_videoView(new QVideoWidget)
{
    if (parent) {
        setWindowFlags(Qt::Widget);
        setAttribute(Qt::WA_TranslucentBackground, false);
    }
    m_videoView->setAspectRatioMode(Qt::IgnoreAspectRatio);
    setContentWidget(m_videoView);
    buildSkipOverlay();
    if (!parent) {
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            move(available.left() + (available.width() - width()) / 2,
                 available.top() + (available.height() - height()) / 2);
        }
    }
    setUpPlayer();
    reportExpose(ElementId::TeaserTrailer, PageId::NewUserGuidePage,
                 IHostWindow::pageSessionIn(this, int(PageId::NewUserGuidePage)));
}

PromotionVideoWindow::~PromotionVideoWindow()
{
    stopFilteringWindow();
    closeSkipOverlay();
}

void PromotionVideoWindow::buildSkipOverlay()
{
    m_skipOverlay = new QWidget(this, Qt::Window | Qt::FramelessWindowHint);
    m_skipOverlay->setObjectName("pvSkipOverlay");
    m_skipOverlay->setAttribute(Qt::WA_TranslucentBackground);
    m_skipOverlay->setAttribute(Qt::WA_DeleteOnClose);
    m_skipOverlay->setFixedSize(kSkipSize);
    m_skipButton = new QPushButton(m_skipOverlay);
    m_skipButton->setObjectName("pvSkipButton");
    m_skipButton->setGeometry(QRect(QPoint(0, 0), kSkipSize));
    m_skipButton->setCursor(Qt::PointingHandCursor);
    m_skipButton->setStyleSheet(TutorialStyle::skipButton(kSkipShadeAlpha, kHoveredSkipShadeAlpha));
    const QPixmap picture(QStringLiteral(":/Lumiaro/resources/tutorial_skip.png"));
    if (!picture.isNull()) {
        const double dpr = m_skipButton->devicePixelRatioF();
        QPixmap scaled =
            picture.scaled(kSkipSize * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(dpr);
        m_skipButton->setIcon(QIcon(scaled));
        m_skipButton->setIconSize(kSkipSize);
    }
    connect(m_skipButton, &QPushButton::clicked, this, &PromotionVideoWindow::onSkipClicked);
    // Forgotten as soon as it goes, however it goes.
    connect(m_skipOverlay, &QObject::destroyed, this, [this] { m_skipOverlay = nullptr; });
}

void PromotionVideoWindow::setUpPlayer()
{
    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(this);
    followDefaultOutput(m_audioOutput);
    m_player->setAudioOutput(m_audioOutput);
    m_player->setVideoOutput(m_videoView);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            &PromotionVideoWindow::onMediaStatusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &PromotionVideoWindow::onPlaybackError);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            &PromotionVideoWindow::onPlaybackStateChanged);

    if (exportToTemporaryFile()) {
        m_player->setSource(QUrl::fromLocalFile(m_temporaryCopy->fileName()));
        writeLog(LogInfo, kTag, "start playback from temp file: %s",
                 qUtf8Printable(m_temporaryCopy->fileName()));
    } else {
        if (m_temporaryCopy)
            std::exchange(m_temporaryCopy, nullptr)->deleteLater();
        m_player->setSource(
            QUrl(QStringLiteral("qrc") + QString::fromLatin1(kVideoResource), QUrl::TolerantMode));
        writeLog(LogWarning, kTag, "export to temp file failed, fallback to qrc: %s",
                 kVideoResource);
    }
    m_player->play();
}

bool PromotionVideoWindow::exportToTemporaryFile()
{
    m_temporaryCopy =
        new QTemporaryFile(QDir::tempPath() + QStringLiteral("/pv_resource_XXXXXX.mp4"), this);
    if (!m_temporaryCopy->open())
        return false;
    QFile source(QString::fromLatin1(kVideoResource));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray block(kCopyBlock, Qt::Uninitialized);
    qint64 read = 0;
    while ((read = source.read(block.data(), kCopyBlock)) > 0) {
        if (m_temporaryCopy->write(block.constData(), read) != read)
            break;
    }
    source.close();
    m_temporaryCopy->close();
    return read == 0;
}

void PromotionVideoWindow::onPlaybackStateChanged(QMediaPlayer::PlaybackState state)
{
    if (state != QMediaPlayer::PlayingState || !m_skipOverlay || m_finished)
        return;
    QTimer::singleShot(m_skipDelayMs, this, [this] {
        if (m_finished || !m_skipOverlay)
            return;
        positionSkipOverlay();
        m_skipOverlay->show();
        m_skipOverlay->raise();
    });
}

void PromotionVideoWindow::complete()
{
    if (m_finished)
        return;
    m_finished = true;
    // Skipping or closing ends the video too: nothing is heard behind the next page.
    m_player->stop();
    if (m_skipOverlay)
        m_skipOverlay->hide();
    emit finished();
}

void PromotionVideoWindow::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::EndOfMedia)
        return;
    writeLog(LogInfo, kTag, "playback ended");
    complete();
}

void PromotionVideoWindow::onPlaybackError()
{
    writeLog(LogWarning, kTag, "playback error: %s", qUtf8Printable(m_player->errorString()));
    complete();
}

void PromotionVideoWindow::onSkipClicked()
{
    reportClick(ElementId::SkipBtn, PageId::NewUserGuidePage,
                IHostWindow::pageSessionIn(this, int(PageId::NewUserGuidePage)));
    writeLog(LogInfo, kTag, "跳过PV先导片");
    complete();
}

void PromotionVideoWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    stopFilteringWindow();
    closeSkipOverlay();
    complete();
}

void PromotionVideoWindow::closeSkipOverlay()
{
    if (QWidget* overlay = std::exchange(m_skipOverlay, nullptr)) {
        disconnect(overlay, nullptr, this, nullptr);
        overlay->close();
    }
}

void PromotionVideoWindow::stopFilteringWindow()
{
    if (QWidget* filtered = std::exchange(m_filteredWindow, nullptr))
        filtered->removeEventFilter(this);
}

void PromotionVideoWindow::positionSkipOverlay()
{
    if (!m_skipOverlay)
        return;
    m_skipOverlay->move(mapToGlobal(QPoint(width(), height())) - kSkipInset);
}

void PromotionVideoWindow::showEvent(QShowEvent* event)
{
    BaseWidget::showEvent(event);
    QWidget* top = window();
    if (top != this && top != m_filteredWindow) {
        stopFilteringWindow();
        top->installEventFilter(this);
        m_filteredWindow = top;
        connect(top, &QObject::destroyed, this, [this, top] {
            if (m_filteredWindow == top)
                m_filteredWindow = nullptr;
        });
    }
    positionSkipOverlay();
}

void PromotionVideoWindow::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    positionSkipOverlay();
}

void PromotionVideoWindow::moveEvent(QMoveEvent* event)
{
    BaseWidget::moveEvent(event);
    positionSkipOverlay();
}

bool PromotionVideoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_filteredWindow && event->type() == QEvent::Move)
        positionSkipOverlay();
    return BaseWidget::eventFilter(watched, event);
}
