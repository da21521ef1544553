/*
 * Replays recorded material into the current chat room from a panel over the left part of the
 * parent widget. Four sections feed it: a recorded session folder, a video, a folder of images and
 * a single image. Pictures from all four funnel through uploadJpegBytes(), while wav audio goes
 * out frame by frame over the room's main socket in sendVoiceFrame(). A run needs a GameId and
 * calls startGameSession() before its first upload, because uploads and voice frames carry that
 * session id. The room is asked for again at the time of sending, so a room that closes mid-run is
 * noticed. Recording and video share one clock label.
 */
#include "vision/views/PlaybackEvaluationDialog.h"

#include "audio/debug/DebugWavUplink.h"
#include "core/log/Log.h"
#include "net/Envelope.h"
#include "net/NyoPbRequest.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserSession.h"
#include "proto/e_chat.pb.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "ui/codec/JpegUtils.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/WindowBase.h"
#include "vision/views/PlaybackStyle.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <cstring>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "PlaybackEvaluationDialog";
// Spacing of the folder replay: with five images, the uploads start at about 0, 2, 4, 6 and 8
// seconds.
constexpr int kImageIntervalMs = 2000;
// Measured in the video's own position, not in wall time; onVideoFrameChanged() lets through the
// first frame at or past a multiple of this.
constexpr qint64 kVideoSampleMs = 2000;
constexpr int kClockIntervalMs = 1000;
// These two values are written into the header of the voice frames; the PCM itself is not
// converted to match them here.
constexpr int kVoiceSampleRate = 16000;
constexpr int kVoiceBitDepth = 16;
// Voice frames use this servant and function on the main socket; pictures use the UploadData pair
// further down through the request object.
constexpr char kChatServant[] = "nexo.qz.e_chat_server.EChat";
constexpr char kChatFunction[] = "/nexo.qz.e_chat_server.EChat/SendMessageFullStream";
// Stays below the int limit of 2147483647, which QIntValidator needs for its upper bound.
constexpr int kLargestGameId = 2000000000;
constexpr double kWidthShare = 0.6;
// The sizes from here down are design units that relayout() passes through DesignScale::Scaler;
// kDimAlpha and kCornerRadius are used unscaled.
constexpr int kGap = 24;
constexpr int kPanelWidth = 1400;
constexpr int kPanelHeight = 980;
constexpr int kSide = 40;
constexpr int kTitleHeight = 48;
constexpr int kCloseSize = 24;
constexpr int kRowHeight = 40;
constexpr int kGameIdLabelWidth = 90;
constexpr int kGameIdWidth = 240;
constexpr int kClockWidth = 96;
constexpr int kScrollBarWidth = 8;
constexpr int kScrollHandleMinHeight = 30;
constexpr int kCardPadding = 24;
constexpr int kCardTitleHeight = 32;
constexpr int kPathHeight = 48;
constexpr int kButtonHeight = 40;
constexpr int kFirstButtonWidth = 160;
constexpr int kButtonWidth = 120;
constexpr int kButtonGap = 16;
// 0x99 is 153 of 255, so the black layer is 60 percent opaque.
constexpr int kDimAlpha = 0x99;
constexpr int kCornerRadius = 8;

constexpr char kServant[] = "nexo.qz.e_proxy.EProxy";
constexpr char kFunction[] = "/nexo.qz.e_proxy.EProxy/UploadData";

// Wall clock time in milliseconds since the epoch, used for timestamps that leave the program;
// durations are measured with QElapsedTimer instead.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Starting folder for the file dialogs until the user has picked something. The path is only built
// here, the folder is not created.
QString cacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("cache"));
}

// The dynamic property lets a style sheet select these buttons without naming each one. Without
// focus, a click leaves the keyboard in the GameId field.
QPushButton* replayButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("replayButton", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}

// Builds the widgets and wiring once and leaves geometry, fonts and styling to relayout(). The
// dialog deletes itself on close, so asynchronous callbacks must hold it through a QPointer.
PlaybackEvaluationDialog::PlaybackEvaluationDialog(QWidget* parent, ReplayRoomSource room)
    : QWidget(parent)
    , m_room(std::move(room))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_imageTimer.setInterval(kImageIntervalMs);
    connect(&m_imageTimer, &QTimer::timeout, this, &PlaybackEvaluationDialog::uploadNextImage);
    if (parent)
        parent->installEventFilter(this);
    // Runs before the panel exists; relayout() returns early while m_panel is null, so a resize at
    // this point does no harm.
    fitToParent();

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("playbackEvaluationPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_title = new QLabel(QStringLiteral("应用回放评测系统"), m_panel);
    m_close = new QPushButton(m_panel);
    m_close->setObjectName(QStringLiteral("playbackClose"));
    m_close->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/titlebar_close.png")));
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    m_gameIdLabel = new QLabel(QStringLiteral("GameId:"), m_panel);
    m_gameId = new QLineEdit(m_panel);
    m_gameId->setPlaceholderText(QStringLiteral("GameId"));
    // The validator still lets the field be empty, so upload and start paths test for an empty
    // GameId themselves.
    m_gameId->setValidator(new QIntValidator(0, kLargestGameId, m_gameId));
    m_sessionLabel = new QLabel(m_panel);
    m_sessionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sessionLabel->hide();
    m_clockLabel = new QLabel(QStringLiteral("00:00"), m_panel);
    m_clockLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setObjectName(QStringLiteral("playbackSectionScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // relayout() sets the content's size by hand, so the scroll area must not stretch it to the
    // viewport.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setObjectName(QStringLiteral("playbackSectionViewport"));
    // Made without a parent because setWidget() below takes ownership of it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("playbackSectionContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    m_scroll->setWidget(m_content);

    m_clockTimer.setInterval(kClockIntervalMs);
    connect(&m_clockTimer, &QTimer::timeout, this, &PlaybackEvaluationDialog::onClockTick);
    // The order of the button texts fixes the indexes used below and in updateRecordingButtons():
    // 0 chooses, 1 uploads or resumes, 2 pauses, 3 stops.
    m_recording = makeSection("appRecordingSection", QStringLiteral("本应用录制回放"),
                              QStringLiteral("未选择目录"),
                              {QStringLiteral("选择目录"), QStringLiteral("上传"),
                               QStringLiteral("暂停"), QStringLiteral("停止")});
    connect(m_recording.buttons[0], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::chooseSessionDirectory);
    connect(m_recording.buttons[1], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::startOrResumeRecording);
    connect(m_recording.buttons[2], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::pauseRecording);
    connect(m_recording.buttons[3], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::stopRecording);
    // No uplink exists yet, so this puts the section into its idle state: upload enabled, pause
    // and stop disabled.
    updateRecordingButtons();
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    // The video plays silently, as its frames are wanted and not its sound.
    m_audio->setVolume(0);
    m_sink = new QVideoSink(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this,
            &PlaybackEvaluationDialog::onVideoFrameChanged);
    // Reaching the end finishes a run. The flag is cleared first so that late frames are ignored,
    // and the clock keeps the time of the last sample.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status != QMediaPlayer::EndOfMedia || !m_videoUploading)
                    return;
                m_videoUploading = false;
                m_nextSampleMs = 0;
                toast(QStringLiteral("视频已全部上传"));
            });
    // An error while no run is going, for example right after a file was chosen, is passed over;
    // the user hears of it when it breaks an upload.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] {
        if (!m_videoUploading)
            return;
        stopCustomVideo();
        toast(QStringLiteral("视频无法播放"));
    });
    m_customVideo = makeSection(
        "customVideoSection", QStringLiteral("自定义视频回放"), QStringLiteral("未选择视频"),
        {QStringLiteral("选择视频"), QStringLiteral("上传"), QStringLiteral("停止")});
    connect(m_customVideo.buttons[0], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::chooseCustomVideo);
    connect(m_customVideo.buttons[1], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::startCustomVideoUpload);
    connect(m_customVideo.buttons[2], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::stopCustomVideo);
    m_multiImage = makeSection(
        "multiImageSection", QStringLiteral("多张图片回放"), QStringLiteral("未选择目录"),
        {QStringLiteral("选择目录"), QStringLiteral("上传"), QStringLiteral("停止")});
    connect(m_multiImage.buttons[0], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::chooseDirectory);
    connect(m_multiImage.buttons[1], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::startImageReplay);
    connect(m_multiImage.buttons[2], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::stopImageReplay);
    m_singleImage = makeSection("singleImageSection", QStringLiteral("单张图片回放"),
                                QStringLiteral("未选择图片"),
                                {QStringLiteral("选择图片"), QStringLiteral("上传")});
    connect(m_singleImage.buttons[0], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::chooseImage);
    connect(m_singleImage.buttons[1], &QPushButton::clicked, this,
            &PlaybackEvaluationDialog::uploadSingleImage);
    // All four sections must exist by now, since relayout() walks through their cards and buttons.
    relayout();
}

// Repeats the stops of closeEvent() because a widget destroyed together with its parent gets no
// close event.
PlaybackEvaluationDialog::~PlaybackEvaluationDialog()
{
    m_imageTimer.stop();
    stopCustomVideo();
    if (m_wavUplink && (m_wavUplink->isRunning() || m_wavUplink->isPaused()))
        m_wavUplink->stop();
}

// Creates one card with its title, path line and buttons, but gives them no position. The returned
// Section holds plain pointers; the widgets belong to m_content through the parent chain, so
// copying a Section copies no widgets.
PlaybackEvaluationDialog::Section PlaybackEvaluationDialog::makeSection(const QString& name,
                                                                        const QString& title,
                                                                        const QString& emptyPath,
                                                                        const QStringList& buttons)
{
    Section section;
    section.card = new QWidget(m_content);
    section.card->setObjectName(name);
    section.card->setProperty("replayCard", true);
    section.card->setAttribute(Qt::WA_StyledBackground);
    section.title = new QLabel(title, section.card);
    section.path = new QLabel(emptyPath, section.card);
    section.path->setWordWrap(true);
    section.path->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    section.path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Marks the path line as showing its placeholder text; showPath() clears the mark once a real
    // path is set.
    section.path->setProperty("pathEmpty", true);
    for (const QString& text : buttons)
        section.buttons.append(replayButton(text, section.card));
    return section;
}

// Follows the parent's size, since a child widget is not resized along with its parent by itself.
// Returning false lets the parent still handle its own event.
bool PlaybackEvaluationDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToParent();
    return false;
}

// Covers the left 60 percent at full height: a parent 1920 wide and 1080 high gives a dialog of
// 1152 by 1080. Without a parent the geometry is left alone.
void PlaybackEvaluationDialog::fitToParent()
{
    if (const QWidget* parent = parentWidget())
        setGeometry(0, 0, int(std::lround(kWidthShare * parent->width())), parent->height());
}

// Draws the dim layer behind the panel. In a normal window its left corners are rounded; in a
// maximized or full screen window, or without a WindowBase above, it is a plain rectangle.
void PlaybackEvaluationDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dim = Palette::withAlpha(Palette::kBlack, kDimAlpha);
    const WindowBase* window = nullptr;
    // The direct parent need not be the window itself, so the walk goes up until a WindowBase
    // turns up or the chain ends.
    for (QWidget* up = parentWidget(); up && !window; up = up->parentWidget())
        window = qobject_cast<const WindowBase*>(up);
    if (window && !window->isMaximized() && !window->isFullScreen()) {
        QPainterPath rounded;
        // The shape reaches 16 pixels past the right edge, more than the radius of 8, so after the
        // intersection with the widget's own rectangle only the two left corners are round and the
        // right edge stays straight.
        rounded.addRoundedRect(QRectF(rect()).adjusted(0, 0, 16, 0), kCornerRadius, kCornerRadius);
        QPainterPath own;
        own.addRect(QRectF(rect()));
        // Source mode replaces pixels instead of blending, so the corner areas outside the path
        // really become transparent. The mode must go back to SourceOver before the dim colour is
        // drawn.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillPath(own.intersected(rounded), dim);
    } else {
        painter.fillRect(rect(), dim);
    }
}

void PlaybackEvaluationDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Ends the timers, the video and the voice uplink before the widget is deleted, so nothing starts
// a new upload while the dialog waits for its deletion. Uploads already sent still get their
// reply, which checks for a vanished dialog.
void PlaybackEvaluationDialog::closeEvent(QCloseEvent* event)
{
    m_imageTimer.stop();
    m_clockTimer.stop();
    stopCustomVideo();
    if (m_wavUplink && (m_wavUplink->isRunning() || m_wavUplink->isPaused()))
        m_wavUplink->stop();
    QWidget::closeEvent(event);
}

// Places everything from the current size and scale, and can be run again at any time. It is
// called on construction, on resize and when a path is shown. The scroll position is carried over,
// so choosing a file does not make the list jump.
void PlaybackEvaluationDialog::relayout()
{
    if (!m_panel)
        return;
    // Read before anything moves, as resizing the scroll area clamps its position.
    const int keptScroll = m_scroll->verticalScrollBar()->value();
    const DesignScale::Scaler px(this);
    const int gap = px(kGap);
    // Keeps a gap on both sides when there is room: with a gap of 24, a side of 1000 leaves 952. A
    // side of 48 or less is used whole, and the result is at least 1.
    const auto inner = [gap](int side) {
        return std::max(1, side > 2 * gap ? side - 2 * gap : side);
    };
    const int panelWidth = std::min(px(kPanelWidth), inner(width()));
    const int panelHeight = std::min(px(kPanelHeight), inner(height()));
    m_panel->setFixedSize(panelWidth, panelHeight);
    m_panel->move((width() - panelWidth) / 2, (height() - panelHeight) / 2);
    // The style sheet is built anew because its sizes are scaled pixels that change with the
    // window.
    m_panel->setStyleSheet(PlaybackStyle::panel(px(16), px(12), px(6), px(kScrollBarWidth),
                                                std::max(1, px(kScrollBarWidth) / 2),
                                                px(kScrollHandleMinHeight)));

    const int side = px(kSide);
    const int contentWidth = panelWidth - 2 * side;
    m_title->setFont(FontManager::font(2, px(28)));
    m_title->setGeometry(side, px(24), contentWidth - px(kCloseSize), px(kTitleHeight));
    m_close->setGeometry(panelWidth - side - px(kCloseSize),
                         px(24) + (px(kTitleHeight) - px(kCloseSize)) / 2, px(kCloseSize),
                         px(kCloseSize));
    m_close->setIconSize(QSize(px(kCloseSize), px(kCloseSize)));
    m_close->raise();

    const int rowTop = px(24) + px(kTitleHeight) + px(16);
    const int rowHeight = px(kRowHeight);
    m_gameIdLabel->setFont(FontManager::font(0, px(16)));
    m_gameIdLabel->setGeometry(side, rowTop, px(kGameIdLabelWidth), rowHeight);
    m_gameId->setFont(FontManager::font(0, px(16)));
    m_gameId->setGeometry(side + px(kGameIdLabelWidth), rowTop, px(kGameIdWidth), rowHeight);
    const int sessionLeft = side + px(kGameIdLabelWidth) + px(kGameIdWidth) + px(16);
    const int clockLeft = panelWidth - side - px(kClockWidth);
    m_sessionLabel->setFont(FontManager::font(0, px(16)));
    // The session id takes what is left between the GameId field and the clock; in a narrow panel
    // that can be negative, hence the floor of 0.
    m_sessionLabel->setGeometry(sessionLeft, rowTop, std::max(0, clockLeft - sessionLeft),
                                rowHeight);
    m_sessionLabel->setVisible(!m_gameSessionId.isEmpty());
    m_clockLabel->setFont(FontManager::font(1, px(20)));
    m_clockLabel->setGeometry(clockLeft, rowTop, px(kClockWidth), rowHeight);

    const int scrollTop = rowTop + rowHeight + gap;
    m_scroll->setGeometry(side, scrollTop, contentWidth,
                          std::max(1, panelHeight - scrollTop - side));
    // At a scale of 1 this is 48 + 32 + 48 + 40 + 24 = 192 per card, so four cards with three gaps
    // of 24 take 840.
    const int cardHeight = px(kCardPadding) * 2 + px(kCardTitleHeight) + px(kPathHeight)
                           + px(kButtonHeight) + 2 * px(12);
    const QList<Section*> sections{&m_recording, &m_customVideo, &m_multiImage, &m_singleImage};
    const int total = int(sections.size()) * cardHeight + int(sections.size() - 1) * gap;
    // Room for the scroll bar is taken off only when the cards overflow. At a scale of 1 a full
    // panel of 980 leaves a scroll height of 980 - 152 - 40 = 788, less than 840, so the cards are
    // 1312 wide instead of 1320.
    const int cardWidth = contentWidth - (total > m_scroll->height() ? px(kScrollBarWidth) : 0);
    int top = 0;
    for (Section* section : sections) {
        section->card->setGeometry(0, top, cardWidth, cardHeight);
        const int padding = px(kCardPadding);
        section->title->setFont(FontManager::font(2, px(20)));
        section->title->setGeometry(padding, padding, cardWidth - 2 * padding,
                                    px(kCardTitleHeight));
        section->path->setFont(FontManager::font(0, px(16)));
        section->path->setGeometry(padding, padding + px(kCardTitleHeight) + px(12),
                                   cardWidth - 2 * padding, px(kPathHeight));
        int left = padding;
        const int buttonTop = cardHeight - padding - px(kButtonHeight);
        for (int i = 0; i < section->buttons.size(); ++i) {
            // The first button, which chooses the source, is wider. At a scale of 1 the left edges
            // are 24, 200, 336 and 472.
            const int buttonWidth = px(i == 0 ? kFirstButtonWidth : kButtonWidth);
            section->buttons[i]->setFont(FontManager::font(1, px(16)));
            section->buttons[i]->setGeometry(left, buttonTop, buttonWidth, px(kButtonHeight));
            left += buttonWidth + px(kButtonGap);
        }
        top += cardHeight + gap;
    }
    m_content->resize(cardWidth, total);
    // Comes after the content has its new height, because the bar's range limits the value that
    // can be set.
    m_scroll->verticalScrollBar()->setValue(keptScroll);
}

// Shows a chosen source and takes away the placeholder look. For progress during a run the label
// text is set directly, which avoids this restyling and layout.
void PlaybackEvaluationDialog::showPath(Section& section, const QString& path)
{
    section.path->setText(path);
    section.path->setProperty("pathEmpty", false);
    // Qt does not look at property selectors again when a dynamic property changes, so the style
    // has to be taken off and applied again.
    section.path->style()->unpolish(section.path);
    section.path->style()->polish(section.path);
    relayout();
}

void PlaybackEvaluationDialog::toast(const QString& text)
{
    ToastWidget::show(this, text);
}

// Gives a run a new id and a new zero point for its time offsets. Call it after the checks that
// can refuse a run and before the first upload, as uploadJpegBytes() and sendVoiceFrame() read
// both values from the members.
void PlaybackEvaluationDialog::startGameSession()
{
    m_gameSessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_sessionStartMs = nowMs();
    writeLog(LogInfo, kTag, "game_sessionid 设置: %s", qUtf8Printable(m_gameSessionId));
    m_sessionLabel->setText(QStringLiteral("GameSessionId: %1").arg(m_gameSessionId));
    m_sessionLabel->show();
}

// Checks the GameId, the data and the room, then sends one JPEG. True means the request was handed
// over, not that the server took it; that outcome arrives later in one of the callbacks as a
// toast. False means nothing was sent and a toast has told the user why.
bool PlaybackEvaluationDialog::uploadJpegBytes(const QByteArray& jpeg)
{
    const QString gameId = m_gameId->text().trimmed();
    if (gameId.isEmpty()) {
        toast(QStringLiteral("请先填写 GameId"));
        return false;
    }
    if (jpeg.isEmpty()) {
        writeLog(LogWarning, kTag, "uploadImage: 图片没有数据");
        toast(QStringLiteral("图片没有数据"));
        return false;
    }
    // Asked for on each call, since the user may have left or changed the room since the last
    // picture.
    const ReplayRoom room = m_room ? m_room() : ReplayRoom{};
    if (!room.open) {
        writeLog(LogInfo, kTag, "uploadImage: 没有聊天室，跳过上传");
        toast(QStringLiteral("无法上传"));
        return false;
    }
    if (room.roomId.isEmpty() || room.agentId.isEmpty()) {
        writeLog(LogInfo, kTag, "uploadImage: roomId 或 agentId 为空，跳过上传");
        toast(QStringLiteral("房间信息为空，无法上传"));
        return false;
    }
    if (!room.request) {
        writeLog(LogWarning, kTag, "uploadImage: NyoPbRequest 未初始化，跳过上传");
        toast(QStringLiteral("无法上传"));
        return false;
    }
    const qint64 payloadTime = nowMs();
    // Without a session the picture counts as its own start, which makes payload_offset 0. In a
    // session begun at 100000, a picture sent at 104000 gets an offset of 4000.
    const qint64 sessionStart = m_sessionStartMs > 0 ? m_sessionStartMs : payloadTime;
    nexo::qz::e_proxy::UploadDataReq body;
    body.set_room_id(room.roomId.toStdString());
    body.set_agent_id(room.agentId.toStdString());
    if (!m_gameSessionId.isEmpty())
        body.set_session_id(m_gameSessionId.toStdString());
    auto& ext = *body.mutable_ext_info();
    ext["session_start_time"] = std::to_string(sessionStart);
    ext["payload_time"] = std::to_string(payloadTime);
    ext["payload_offset"] = std::to_string(payloadTime - sessionStart);
    ext["isReplay"] = "true";
    nexo::qz::common::PayloadDataItem* item = body.add_datas();
    item->set_payload_type(nexo::qz::common::PAYLOAD_DATA_TYPE_IMAGE);
    item->mutable_image()->set_image_type(nexo::qz::common::PAYLOAD_IMAGE_TYPE_JPG);
    item->mutable_image()->set_image_data(jpeg.constData(), size_t(jpeg.size()));
    // The callbacks capture this timer by value; the copy keeps the same start, so elapsed() there
    // covers the time from here to the reply.
    QElapsedTimer clock;
    clock.start();
    nexo::qz::e_connect_server::Request request;
    request.set_servant_name(kServant);
    request.set_func_name(kFunction);
    request.set_buffer(body.SerializeAsString());
    (*request.mutable_internal_ext_data())["GAME_ID"] = gameId.toStdString();
    const qint64 size = jpeg.size();
    // The reply may come after the dialog has closed and deleted itself. The QPointer turns null
    // then, so the callbacks still write the log but touch no member.
    QPointer<PlaybackEvaluationDialog> self(this);
    room.request->sendQzProxyAuthRequestAsync(
        std::move(request),
        [self, clock, size](const nexo::qz::e_connect_server::Reply& reply) {
            const qint64 elapsed = clock.elapsed();
            // A reply can arrive and still report failure through fun_ret, so it is logged and
            // shown as failed just like the error callback below.
            if (reply.fun_ret() != 0)
                writeLog(
                    LogWarning, kTag,
                    "AQ链路UploadData失败，错误码: %d 错误信息: %s，数据大小：%lld，上传耗时：%lld",
                    reply.fun_ret(), reply.err_msg().c_str(), size, elapsed);
            else
                writeLog(LogInfo, kTag, "AQ链路UploadData，数据大小：%lld，上传耗时：%lld", size,
                         elapsed);
            if (!self)
                return;
            self->m_singleUploadInFlight = false;
            self->toast(reply.fun_ret() != 0
                            ? QStringLiteral("上传失败")
                            : QStringLiteral("已上传 %1B，耗时 %2ms").arg(size).arg(elapsed));
        },
        [self, clock, size](int code, const QString& message) {
            writeLog(LogWarning, kTag,
                     "AQ链路UploadData失败: %d %s，数据大小：%lld，上传耗时：%lld", code,
                     qUtf8Printable(message), size, clock.elapsed());
            if (!self)
                return;
            self->m_singleUploadInFlight = false;
            self->toast(QStringLiteral("上传失败"));
        });
    return true;
}

// Reads the whole file and passes it on, with the same meaning of the result as uploadJpegBytes().
// An empty file opens well and is refused there.
bool PlaybackEvaluationDialog::uploadImageFile(const QString& path)
{
    if (path.isEmpty()) {
        toast(QStringLiteral("请先选择图片"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog(LogWarning, kTag, "uploadImage: 图片无法读取");
        toast(QStringLiteral("图片无法读取"));
        return false;
    }
    return uploadJpegBytes(file.readAll());
}

// Opens where the last image was found, or in the cache folder the first time. Cancelling gives an
// empty string and keeps the earlier choice.
void PlaybackEvaluationDialog::chooseImage()
{
    const QString start =
        m_singleImagePath.isEmpty() ? cacheFolder() : QFileInfo(m_singleImagePath).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), start,
                                                        QStringLiteral("JPEG 图片 (*.jpg *.jpeg)"));
    if (!chosen.isEmpty())
        setSingleImage(chosen);
}

void PlaybackEvaluationDialog::setSingleImage(const QString& chosen)
{
    m_singleImagePath = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    showPath(m_singleImage, m_singleImagePath);
}

// Ignores clicks while an earlier single upload waits for its reply. The waiting flag is set only
// when the request was handed over, so a refused upload can be tried again at once.
void PlaybackEvaluationDialog::uploadSingleImage()
{
    if (m_singleUploadInFlight)
        return;
    if (m_singleImagePath.isEmpty()) {
        toast(QStringLiteral("请先选择图片"));
        return;
    }
    startGameSession();
    if (uploadImageFile(m_singleImagePath))
        m_singleUploadInFlight = true;
}

void PlaybackEvaluationDialog::chooseDirectory()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("选择目录"),
        m_imageDirectory.isEmpty() ? cacheFolder() : m_imageDirectory,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        setImageDirectory(chosen);
}

// Lists the folder once, so files added later are not picked up until it is chosen again. Any
// running replay stops first, because its index refers to the old list.
void PlaybackEvaluationDialog::setImageDirectory(const QString& chosen)
{
    m_imageTimer.stop();
    m_imageDirectory = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    m_imageFiles.clear();
    m_nextImageIndex = 0;
    const QDir folder(chosen);
    // Sorted by name as text, so 10.jpg comes before 2.jpg; numbered files need leading zeros to
    // play in order.
    for (const QFileInfo& file : folder.entryInfoList(
             {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files, QDir::Name))
        m_imageFiles.append(QDir::toNativeSeparators(file.absoluteFilePath()));
    showPath(m_multiImage, m_imageDirectory);
    if (m_imageFiles.isEmpty())
        toast(QStringLiteral("目录下没有 jpg 文件"));
}

// Starts a run, or continues with the next image if the last run broke off before its end. The
// first image goes out at once and the timer brings the rest.
void PlaybackEvaluationDialog::startImageReplay()
{
    if (m_gameId->text().trimmed().isEmpty()) {
        toast(QStringLiteral("请先填写 GameId"));
        return;
    }
    if (m_imageDirectory.isEmpty()) {
        toast(QStringLiteral("请先选择目录"));
        return;
    }
    if (m_imageFiles.isEmpty()) {
        toast(QStringLiteral("目录下没有 jpg 文件"));
        return;
    }
    // The running timer serves as the sign of a run in progress, so a second click does not start
    // another.
    if (m_imageTimer.isActive())
        return;
    // The index stays at the end after a full run, so the next start goes back to the first image.
    if (m_nextImageIndex >= m_imageFiles.size())
        m_nextImageIndex = 0;
    startGameSession();
    m_imagesSent = 0;
    uploadNextImage();
    // A folder with one image is already done here, and the timer is then not needed.
    if (m_nextImageIndex < m_imageFiles.size())
        m_imageTimer.start();
}

// Sends one image and moves on, whether or not it was accepted, so a bad file is skipped and not
// retried. An emptied GameId stops the timer but keeps the index, so a later start goes on from
// the same image.
void PlaybackEvaluationDialog::uploadNextImage()
{
    if (m_gameId->text().trimmed().isEmpty()) {
        m_imageTimer.stop();
        toast(QStringLiteral("请先填写 GameId"));
        return;
    }
    if (m_nextImageIndex >= m_imageFiles.size()) {
        m_imageTimer.stop();
        return;
    }
    const QString path = m_imageFiles.at(m_nextImageIndex++);
    m_multiImage.path->setText(path);
    if (uploadImageFile(path))
        ++m_imagesSent;
    // The end is noticed with the last image itself, not one interval later.
    if (m_nextImageIndex >= m_imageFiles.size()) {
        m_imageTimer.stop();
        // A run whose every image was refused says so instead of reporting success.
        toast(m_imagesSent > 0 ? QStringLiteral("图片已全部上传")
                               : QStringLiteral("图片均未能上传"));
    }
}

// Unlike the halt for a missing GameId, this rewinds to the first image and puts the folder back
// in place of the last file name.
void PlaybackEvaluationDialog::stopImageReplay()
{
    m_imageTimer.stop();
    m_nextImageIndex = 0;
    if (!m_imageDirectory.isEmpty())
        m_multiImage.path->setText(m_imageDirectory);
}

void PlaybackEvaluationDialog::chooseCustomVideo()
{
    const QString start =
        m_customVideoPath.isEmpty() ? cacheFolder() : QFileInfo(m_customVideoPath).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择视频"), start,
        QStringLiteral("视频文件 (*.mp4 *.mov *.mkv *.avi *.wmv *.webm)"));
    if (!chosen.isEmpty())
        setCustomVideo(chosen);
}

// Ends any running upload before the source changes, so frames of the new file cannot be sent
// under the old session.
void PlaybackEvaluationDialog::setCustomVideo(const QString& path)
{
    stopCustomVideo();
    m_customVideoPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    showPath(m_customVideo, m_customVideoPath);
}

// Starts playback from the beginning; the uploads themselves happen in onVideoFrameChanged() as
// frames come in. The flag and the sample mark must be set before play(), since frames are dropped
// while the flag is off.
void PlaybackEvaluationDialog::startCustomVideoUpload()
{
    if (m_videoUploading)
        return;
    if (m_customVideoPath.isEmpty()) {
        toast(QStringLiteral("请先选择视频"));
        return;
    }
    if (m_gameId->text().trimmed().isEmpty()) {
        toast(QStringLiteral("请先填写 GameId"));
        return;
    }
    if (!m_player) {
        toast(QStringLiteral("视频无法播放"));
        return;
    }
    startGameSession();
    m_clockLabel->setText(QStringLiteral("00:00"));
    m_videoUploading = true;
    m_nextSampleMs = 0;
    m_player->setPosition(0);
    m_player->play();
}

// Called for each frame the sink shows, and uploads about one for every two seconds of video.
// Playback runs at normal speed, so a replay takes as long as the video.
void PlaybackEvaluationDialog::onVideoFrameChanged(const QVideoFrame& frame)
{
    if (!m_videoUploading)
        return;
    const qint64 pts = m_player->position();
    if (pts < m_nextSampleMs)
        return;
    // Moves to the next multiple of 2000 after this frame: a position of 4100 gives 6000. A jump
    // to 9500 gives 10000, so missed marks are not made up for. It is set before encoding, so a
    // failed frame costs just its own sample.
    m_nextSampleMs = (pts / kVideoSampleMs + 1) * kVideoSampleMs;
    QByteArray jpeg;
    const QImage image = frame.toImage();
    if (!image.isNull()) {
        // On little-endian machines this format lies in memory as blue, green, red, alpha, the
        // order encodeBgra() is named for.
        const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
        if (pixels.width() > 0 && pixels.height() > 0) {
            QByteArray packed(qsizetype(pixels.width()) * pixels.height() * 4, Qt::Uninitialized);
            // Copied row by row because an image row may be longer than width times 4, while the
            // encoder is given only width and height. A 640 by 360 frame packs into 921600 bytes.
            for (int y = 0; y < pixels.height(); ++y)
                std::memcpy(packed.data() + qsizetype(y) * pixels.width() * 4,
                            pixels.constScanLine(y), size_t(pixels.width()) * 4);
            jpeg = JpegUtils::encodeBgra(reinterpret_cast<const uchar*>(packed.constData()),
                                         pixels.width(), pixels.height());
        }
    }
    if (jpeg.isEmpty()) {
        writeLog(LogWarning, kTag, "uploadImage: 视频帧编码失败 pts=%lld", pts);
        return;
    }
    showClock(pts);
    // A refusal here concerns the GameId or the room and would repeat for later frames, so the run
    // ends after one toast.
    if (!uploadJpegBytes(jpeg))
        stopCustomVideo();
}

// Minutes and seconds, padded to two digits: 125000 ms shows 02:05. Minutes are not folded into
// hours, so 3725000 ms shows 62:05. Negative positions show as 00:00.
void PlaybackEvaluationDialog::showClock(qint64 positionMs)
{
    const qint64 seconds = std::max<qint64>(0, positionMs) / 1000;
    m_clockLabel->setText(QStringLiteral("%1:%2")
                              .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// Also used on close, on destruction and before a new file is set, so it must work when nothing is
// playing. The null checks cover a dialog that is not fully built.
void PlaybackEvaluationDialog::stopCustomVideo()
{
    // Cleared before the player stops, so that signals sent during the stop find no run and do
    // nothing.
    m_videoUploading = false;
    m_nextSampleMs = 0;
    if (m_player)
        m_player->stop();
    if (!m_customVideoPath.isEmpty())
        m_customVideo.path->setText(m_customVideoPath);
    if (m_clockLabel)
        m_clockLabel->setText(QStringLiteral("00:00"));
}

void PlaybackEvaluationDialog::chooseSessionDirectory()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("选择目录"),
        m_sessionDirectory.isEmpty() ? cacheFolder() : m_sessionDirectory,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        setSessionDirectory(chosen);
}

// Only remembers and shows the folder; its wav, clips and images are read when a run starts.
void PlaybackEvaluationDialog::setSessionDirectory(const QString& path)
{
    m_sessionDirectory = QDir::toNativeSeparators(QDir::cleanPath(path));
    showPath(m_recording, m_sessionDirectory);
}

// Serves the one button for both start and resume. A paused run is continued before the folder is
// looked at, so a folder chosen during a pause counts after the run is stopped.
void PlaybackEvaluationDialog::startOrResumeRecording()
{
    if (m_wavUplink) {
        if (m_wavUplink->isRunning())
            return;
        if (m_wavUplink->isPaused()) {
            // A resumed run gets a new session id and start time, while the audio goes on from
            // where it was paused.
            startGameSession();
            m_wavUplink->resume();
            m_stoppedByUser = false;
            updateClockLabel();
            m_clockTimer.start();
            updateRecordingButtons();
            return;
        }
    }
    if (m_sessionDirectory.isEmpty()) {
        toast(QStringLiteral("请先选择目录"));
        return;
    }
    // Only the first wav by name is played; further ones in the folder are ignored.
    const QFileInfoList wavs =
        QDir(m_sessionDirectory).entryInfoList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    if (wavs.isEmpty()) {
        toast(QStringLiteral("目录下没有 wav 文件"));
        return;
    }
    QByteArray pcm;
    QString error;
    if (!DebugWavUplink::loadWavPcm(wavs.first().absoluteFilePath(), &pcm, &error)
        || pcm.isEmpty()) {
        toast(error.isEmpty() ? QStringLiteral("wav 没有音频数据") : error);
        return;
    }
    // The clock and buttons change only after a successful start; on refusal startVoicePlayback()
    // has already shown the reason.
    if (!startVoicePlayback(pcm))
        return;
    m_stoppedByUser = false;
    m_clockLabel->setText(QStringLiteral("00:00"));
    m_clockTimer.start();
    updateRecordingButtons();
    toast(QStringLiteral("开始回放：%1").arg(wavs.first().fileName()));
}

// Checks the GameId, the audio, the room and the main socket before it changes anything, so a
// refused start leaves the old session id in place. Then it loads the folder's clips and images
// and starts the uplink, whose frames drive the rest of the run.
bool PlaybackEvaluationDialog::startVoicePlayback(const QByteArray& pcm)
{
    if (m_gameId->text().trimmed().isEmpty()) {
        toast(QStringLiteral("请先填写 GameId"));
        return false;
    }
    if (pcm.isEmpty()) {
        toast(QStringLiteral("wav 没有音频数据"));
        return false;
    }
    const ReplayRoom room = m_room ? m_room() : ReplayRoom{};
    if (!room.open || room.roomId.isEmpty() || room.agentId.isEmpty()) {
        toast(QStringLiteral("房间信息为空，无法上传"));
        return false;
    }
    if (!room.mainWs || !room.mainWs->isConnected()) {
        writeLog(LogWarning, kTag, "startVoicePlayback: 主连接未就绪");
        toast(QStringLiteral("主连接未连接，无法上传"));
        return false;
    }
    startGameSession();
    // Made once and kept for later runs; connecting again on each start would send frames twice.
    if (!m_wavUplink) {
        m_wavUplink = new DebugWavUplink(this);
        connect(m_wavUplink, &DebugWavUplink::frameReady, this,
                &PlaybackEvaluationDialog::sendVoiceFrame);
        // Slots run in the order they were connected, so a frame's audio is sent before the images
        // due in it.
        connect(m_wavUplink, &DebugWavUplink::frameReady, this,
                &PlaybackEvaluationDialog::uploadPendingAqImages);
        connect(m_wavUplink, &DebugWavUplink::finished, this,
                &PlaybackEvaluationDialog::onPlaybackFinished);
    }
    writeLog(LogInfo, kTag, "startVoicePlayback: bytes=%d", int(pcm.size()));
    // Both lists and their indexes must be ready before start(), as the first frame already looks
    // for clips and images.
    m_qaClips = loadQaVideoClips(m_sessionDirectory);
    m_nextClipIndex = 0;
    m_aqImages = loadAqImages(m_sessionDirectory);
    m_nextAqImageIndex = 0;
    m_wavUplink->setPcm(pcm);
    m_wavUplink->start();
    return true;
}

// Wraps one piece of PCM in a chat message and sends it over the main socket. A frame that cannot
// be sent is dropped, not queued or repeated, and the replay goes on; problems go to the log,
// since a toast per frame would flood the screen.
void PlaybackEvaluationDialog::sendVoiceFrame(const QByteArray& pcm, qlonglong startMs)
{
    using namespace nexo::qz::common;
    if (pcm.isEmpty() || !m_room)
        return;
    const ReplayRoom room = m_room();
    if (!room.open)
        return;
    if (!room.mainWs || !room.mainWs->isConnected()) {
        writeLog(LogWarning, kTag, "sendVoiceFrame: 主连接未就绪，跳过本帧");
        return;
    }
    if (room.roomId.isEmpty()) {
        writeLog(LogWarning, kTag, "sendVoiceFrame: chatRoomId 为空，跳过本帧");
        return;
    }
    const UserInfo user = UserSession::instance().userInfo();
    nexo::qz::e_chat_server::SendMessageReq message;
    *message.mutable_user_info() = user;
    message.set_chat_mode(CHAT_MODE_VOICE_CALL);
    message.set_agent_id(room.agentId.toStdString());
    if (!room.reqId.isEmpty())
        message.set_req_id(room.reqId.toStdString());
    if (!m_gameSessionId.isEmpty())
        message.set_kelvo_session_id(m_gameSessionId.toStdString());
    MsgInfo* info = message.mutable_msg_info();
    info->set_chat_room_id(room.roomId.toStdString());
    info->set_sender_id(user.user_id());
    info->set_msg_time(nowMs());
    info->set_chat_mode(CHAT_MODE_VOICE_CALL);
    MsgElement* element = info->mutable_msg_detail()->add_msg_elements();
    element->set_msg_type(MSG_TYPE_AUDIO_STREAM);
    AudioStreamContent* audio = element->mutable_audio();
    audio->set_audio_content(pcm.constData(), size_t(pcm.size()));
    // The header promises 16 kHz, 16-bit mono, and nothing here converts the bytes, so pcm must
    // already have that form.
    AudioParam* param = audio->mutable_audio_param();
    param->set_format(AudioParam::AUDIO_FORMAT_PCM);
    param->set_sample_rate(kVoiceSampleRate);
    param->set_speaking_rate(1.0);
    param->set_pitch(1.0);
    param->set_volume(1.0);
    param->set_bit_depth(kVoiceBitDepth);
    param->set_channels(1);
    // End of the frame on the recording's time line: a start of 1000 ms and a quarter of a second
    // of bytes give 1250.
    const qint64 frameEndMs = startMs + pcm.size() * 1000 / DebugWavUplink::kBytesPerSecond;
    attachPendingVideoPayload(m_qaClips, m_nextClipIndex, frameEndMs, *info);

    nexo::qz::e_connect_server::Request request;
    request.set_servant_name(kChatServant);
    request.set_func_name(kChatFunction);
    envelope::setBody(request, message);
    if (const QString gameId = m_gameId->text().trimmed(); !gameId.isEmpty())
        (*request.mutable_internal_ext_data())["GAME_ID"] = gameId.toStdString();
    // Sized from the finished request, so fields must not be added after this point.
    QByteArray bytes(qsizetype(request.ByteSizeLong()), Qt::Uninitialized);
    if (!request.SerializeToArray(bytes.data(), int(bytes.size()))) {
        writeLog(LogWarning, "NyoPbRequest", "protobuf 序列化失败");
        writeLog(LogWarning, kTag, "sendVoiceFrame: 请求序列化失败");
        return;
    }
    if (!room.mainWs->sendBinaryMessage(bytes))
        writeLog(LogWarning, kTag, "sendVoiceFrame: 主连接发送失败, size=%d", int(bytes.size()));
}

// Sends the session's images as the audio reaches their time, which ties them to the recording and
// not to a timer of their own. Relies on m_aqImages being in order of offset, as the loop stops at
// the first image not yet due.
void PlaybackEvaluationDialog::uploadPendingAqImages(const QByteArray& pcm, qlonglong startMs)
{
    const qint64 frameEndMs = startMs + pcm.size() * 1000 / DebugWavUplink::kBytesPerSecond;
    // The end is exclusive: for a frame ending at 1250 ms, an image at 1249 goes now and one at
    // 1250 waits for the next frame.
    while (m_nextAqImageIndex < m_aqImages.size()
           && m_aqImages[m_nextAqImageIndex].offsetMs < frameEndMs) {
        // The index moves before the upload, so an image that is refused is not tried again with
        // the next frame.
        const AqImage& image = m_aqImages[m_nextAqImageIndex++];
        writeLog(LogInfo, kTag, "uploadPendingAqImages: offsetMs=%lld frameEndMs=%lld file=%s",
                 image.offsetMs, frameEndMs,
                 QFileInfo(image.path).fileName().toLocal8Bit().constData());
        uploadImageFile(image.path);
    }
}

// Leaves the clock at the final position after a natural end. After a stop by the user it stays at
// 00:00.
void PlaybackEvaluationDialog::onPlaybackFinished()
{
    writeLog(LogInfo, kTag, "startVoicePlayback: 播放结束");
    if (!m_stoppedByUser)
        updateClockLabel();
    m_clockTimer.stop();
    updateRecordingButtons();
}

// Keeps the uplink and its position, so the upload button can resume. The label is refreshed after
// the pause to show the exact place and not the last tick.
void PlaybackEvaluationDialog::pauseRecording()
{
    if (!m_wavUplink || !m_wavUplink->isRunning())
        return;
    m_wavUplink->pause();
    m_clockTimer.stop();
    updateClockLabel();
    updateRecordingButtons();
}

void PlaybackEvaluationDialog::stopRecording()
{
    // Set before stop() so that, if the uplink reports its end during that call,
    // onPlaybackFinished() does not write the old position over 00:00.
    m_stoppedByUser = true;
    m_clockTimer.stop();
    if (m_wavUplink && (m_wavUplink->isRunning() || m_wavUplink->isPaused()))
        m_wavUplink->stop();
    m_clockLabel->setText(QStringLiteral("00:00"));
    updateRecordingButtons();
}

// Refreshes the clock once a second and ends its own timer when there is nothing left to follow.
// With the room gone it stops at once; sendVoiceFrame() drops frames by itself in that case.
void PlaybackEvaluationDialog::onClockTick()
{
    if (!m_room || !m_room().open) {
        m_clockTimer.stop();
        updateRecordingButtons();
        return;
    }
    if (m_wavUplink && (m_wavUplink->isRunning() || m_wavUplink->isPaused())) {
        updateClockLabel();
        updateRecordingButtons();
        return;
    }
    if (!m_stoppedByUser)
        updateClockLabel();
    m_clockTimer.stop();
    updateRecordingButtons();
}

// Takes the position from the uplink's byte offset and not from elapsed time, so pauses do not
// count: twice kBytesPerSecond shows 00:02.
void PlaybackEvaluationDialog::updateClockLabel()
{
    const qint64 offset = m_wavUplink ? m_wavUplink->offset() : 0;
    showClock(offset * 1000 / DebugWavUplink::kBytesPerSecond);
}

// Idle enables upload alone, running enables pause and stop, paused enables upload and stop. The
// choose button is left as it is. Call this after each change of the uplink's state.
void PlaybackEvaluationDialog::updateRecordingButtons()
{
    const bool running = m_wavUplink && m_wavUplink->isRunning();
    const bool active = running || (m_wavUplink && m_wavUplink->isPaused());
    m_recording.buttons[1]->setEnabled(!running);
    m_recording.buttons[2]->setEnabled(running);
    m_recording.buttons[3]->setEnabled(active);
}

}
