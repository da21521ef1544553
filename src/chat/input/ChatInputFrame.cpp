/*
 * Runs the chat page's input box: it limits the draft, holds one picture, passes button presses on
 * as signals and steers the volume slider. The constructor builds the parts in a fixed order,
 * because later builders use widgets made by earlier ones; `setScale` then lays them out again at
 * the panel's scale. Keys, hover and resizes of the children arrive through `eventFilter`.
 * `guardLength` and `pasteClipboardText` both maintain `m_lastValidText`, the state an over-long
 * edit falls back to. While the slider is open a timer polls the pointer, and a drag records its
 * user and call mode so that later values can be checked against them.
 */
#include "chat/input/ChatInputFrame.h"

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/input/ChatInputPanelScale.h"
#include "chat/input/ChatInputStyle.h"
#include "chat/input/DraftTextEdit.h"
#include "chat/input/ImageThumbnailWidget.h"
#include "chat/input/SpeakerAttachGroup.h"
#include "chat/input/TalkButton.h"
#include "chat/input/ThumbnailWidget.h"
#include "core/log/Log.h"
#include "net/UserSession.h"
#include "ui/controls/VolumeSliderPopup.h"
#include "ui/hint/HoverHintBubble.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/Composition.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumiaro::chatinput {

namespace {

constexpr const char* kTag = "ChatInput";
constexpr const char* kImageTag = "ThumbnailWidget";

// Design geometry at scale 1.
constexpr int kMarginLeft = 26;
constexpr int kMarginTop = 20;
constexpr int kMarginRight = 26;
constexpr int kMarginBottom = 24;
constexpr int kFunctionRowHeight = 50;
constexpr int kFunctionRowSpacing = 16;
constexpr int kRightButtonsSpacing = 14;
constexpr int kButtonSide = 50;
constexpr int kThumbnailSide = ThumbnailWidget::kSide;
constexpr int kThumbnailSpacing = 10;
constexpr int kEditFontPixels = 14;
// Device pixel ratios are doubles, so `paintEvent` takes a difference below 0.001 as no change and
// keeps its cached background.
constexpr double kRatioTolerance = 0.001;

const char* const kBackground = ":/Lumiaro/resources/input_bg.png";

// `buildLayout`, `setScale` and `showImageThumbnail` share this rounding, so the same scale gives
// the same pixels in each of them.
int r(double value)
{
    return DesignScale::roundAway(value);
}

VolumeSliderPopup::Style volumePopupStyle()
{
    VolumeSliderPopup::Style style;
    style.width = 32;
    style.height = 100;
    // The track runs from 7 to 7 + 86 = 93 within a height of 100, which leaves 7 at either end.
    // These are sizes at scale 1; the popup's own `setScale` adapts them.
    style.trackTop = 7;
    style.trackLength = 86;
    style.backgroundColor = Palette::kInputPlate;
    style.trackColor = Palette::kInputTrack;
    style.fillColor = Palette::kInputAccent;
    style.handleColor = Palette::kInputAccent;
    return style;
}

// Read afresh on each call, because a drag compares the user it began with to the current one.
QString currentUserId()
{
    return UserSession::instance().userId();
}

}

// The cut is counted in UTF-16 units. With room 3, a clipboard of "ab" and one emoji (4 units)
// would be cut between the emoji's two surrogates, so the length drops to 2 and only "ab" is
// returned. With room 1 and an emoji first, the result is empty.
QString pasteablePrefix(const QString& clipboard, int room)
{
    // `QString::left` returns the whole string for a negative length, so a negative room has to be
    // caught before it gets there.
    if (room <= 0)
        return {};
    int length = std::min<int>(room, clipboard.size());
    // Half a character would reach the document as a broken one.
    if (length > 0 && length < clipboard.size() && clipboard.at(length - 1).isHighSurrogate()
        && clipboard.at(length).isLowSurrogate())
        --length;
    return clipboard.left(length);
}

// The order of the builders matters: `buildVolumePopup` reaches into the speaker group that
// `buildButtons` creates, and `buildLayout` places the edit, the buttons and the thumbnail, so it
// comes last. `m_scale` stays 0 until `setScale` is called.
ChatInputFrame::ChatInputFrame(CallModeVolumeService& callVolume, GlobalVolumeService& globalVolume,
                               QWidget* parent)
    : QWidget(parent)
    , m_callVolume(callVolume)
    , m_globalVolume(globalVolume)
{
    setObjectName(QStringLiteral("ChatInputFrame"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The selector carries the object name set above, which keeps the rule off the child widgets;
    // change the two together.
    setStyleSheet(StyleSheet::clear("QWidget#ChatInputFrame"));
    buildTextEdit();
    buildButtons();
    buildVolumePopup();

    m_imageThumbnail = new ImageThumbnailWidget(this);
    m_imageThumbnail->setFixedSize(0, 0);
    m_imageThumbnail->hide();
    connect(m_imageThumbnail, &ImageThumbnailWidget::imageRemoved, this, [this] {
        // The user's removal leaves the same empty state as `clearImage`.
        showImageThumbnail(false);
        emit imagePreviewRemoved();
    });

    buildLayout();
}

// The override is registered under the popup's address. It has to be released here, before the
// base destructor deletes the popup as a child and leaves the service with a key to a dead object.
ChatInputFrame::~ChatInputFrame()
{
    if (m_volumePopup) {
        m_volumePopup->hide();
        m_globalVolume.releaseVolumeOverride(m_volumePopup);
    }
}

void ChatInputFrame::buildTextEdit()
{
    m_textEdit = new DraftTextEdit(this);
    m_textEdit->setPlaceholderText(QStringLiteral("分享你的趣事吧"));
    m_textEdit->setAcceptRichText(false);
    // Tab moves the focus on, so it cannot be typed into the message.
    m_textEdit->setTabChangesFocus(true);
    m_textEdit->document()->setDocumentMargin(2);
    // With both scroll bars off nothing on screen shows that the text goes on, so keeping the
    // caret in view matters more; see `revealCursorSoon`.
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->viewport()->setAutoFillBackground(false);
    m_textEdit->viewport()->setStyleSheet(StyleSheet::clear());
    m_textEdit->setStyleSheet(ChatInputStyle::textEdit());
    QPalette palette = m_textEdit->palette();
    palette.setColor(QPalette::Highlight, Palette::kSelection);
    palette.setColor(QPalette::HighlightedText, Palette::kInk);
    m_textEdit->setPalette(palette);
    m_textEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_textEdit->setAcceptDrops(false);
    // Two filters are needed: key presses and font changes arrive at the edit itself, while the
    // resize that moves the visible text arrives at its viewport.
    m_textEdit->installEventFilter(this);
    m_textEdit->viewport()->installEventFilter(this);
    connect(m_textEdit, &QTextEdit::textChanged, this, &ChatInputFrame::guardLength);

    m_cursorRevealTimer = new QTimer(this);
    m_cursorRevealTimer->setSingleShot(true);
    m_cursorRevealTimer->setInterval(kCursorRevealMs);
    connect(m_cursorRevealTimer, &QTimer::timeout, this, &ChatInputFrame::onCursorRevealTimeout);
}

void ChatInputFrame::buildButtons()
{
    m_sendButton = new QPushButton(this);
    // Starts disabled, and no method of this class enables it; that is up to the user of
    // `sendButton()`.
    m_sendButton->setEnabled(false);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setFixedSize(kButtonSide, kButtonSide);
    m_sendButton->setStyleSheet(ChatInputStyle::sendButton());
    connect(m_sendButton, &QPushButton::clicked, this,
            [this] { emit sendMessage(m_textEdit->toPlainText()); });

    m_talkButton = new TalkButton(this);
    // The talk button's four signals are passed on one to one; the frame keeps no state of the
    // press.
    connect(m_talkButton, &TalkButton::talkPressed, this, &ChatInputFrame::talkPressed);
    connect(m_talkButton, &TalkButton::longPressTriggered, this,
            &ChatInputFrame::talkLongPressTriggered);
    connect(m_talkButton, &TalkButton::talkReleased, this, &ChatInputFrame::talkReleased);
    connect(m_talkButton, &TalkButton::shortPressRejected, this,
            &ChatInputFrame::talkShortPressRejected);

    m_speakerAttachGroup = new SpeakerAttachGroup(m_callVolume, m_globalVolume, this);
    m_hoverHint = new HoverHintBubble(this);
    m_hoverHint->attach(m_speakerAttachGroup->attachButton(), QStringLiteral("上传图片"), {}, false,
                        HoverHintBubble::Alignment::BottomCenter);
    m_hoverHint->attach(m_talkButton, QStringLiteral("长按可说话转文字"), {}, false,
                        HoverHintBubble::Alignment::BottomCenter);
}

void ChatInputFrame::buildVolumePopup()
{
    m_volumePopup = new VolumeSliderPopup(volumePopupStyle(), this);
    m_volumePopup->setScale(DesignScale::scale(this));
    m_volumePopup->hide();
    connect(m_volumePopup, &VolumeSliderPopup::dragStarted, this,
            &ChatInputFrame::onVolumeDragStarted);
    // A preview comes while the slider moves and a commit with the final value. Both go through
    // `onVolumeValue`, which treats them differently outside a call.
    connect(m_volumePopup, &VolumeSliderPopup::volumePreviewed, this,
            [this](int volume) { onVolumeValue(volume, false); });
    connect(m_volumePopup, &VolumeSliderPopup::volumeCommitted, this,
            [this](int volume) { onVolumeValue(volume, true); });
    connect(m_volumePopup, &VolumeSliderPopup::dragCancelled, this,
            &ChatInputFrame::endVolumeOverride);
    // The slider stands for either the call's volume or the global one. When the mode flips, an
    // open popup would show the wrong one, so it is closed.
    connect(&m_callVolume, &CallModeVolumeService::callModeChanged, this,
            &ChatInputFrame::hideVolumePopup);

    m_volumePollTimer = new QTimer(this);
    m_volumePollTimer->setInterval(kVolumePollMs);
    connect(m_volumePollTimer, &QTimer::timeout, this, &ChatInputFrame::pollVolumePopup);
    // The popup opens on hover, not on a click: `eventFilter` looks for the speaker button's Enter
    // event.
    m_speakerAttachGroup->speakerButton()->installEventFilter(this);
    connect(m_speakerAttachGroup->attachButton(), &QPushButton::clicked, this, [this] {
        writeLog(LogInfo, kTag, "附件按钮被点击，打开图片选择弹窗");
        emit uploadImageRequested();
    });
}

void ChatInputFrame::buildLayout()
{
    // No scale has been set yet, so the window's design scale serves for the first layout until
    // `setScale` replaces these values.
    const double s = DesignScale::scale(this);

    m_inputRow = new QWidget(this);
    m_inputRow->setObjectName(QStringLiteral("ChatInputInputRow"));
    m_inputRow->setStyleSheet(StyleSheet::clear("QWidget#ChatInputInputRow"));
    m_inputRowLayout = new QHBoxLayout(m_inputRow);
    m_inputRowLayout->setContentsMargins(4, 2, 0, 0);
    m_inputRowLayout->setSpacing(0);
    m_inputRowLayout->addWidget(m_imageThumbnail, 0, Qt::AlignLeft | Qt::AlignTop);
    m_inputRowLayout->addWidget(m_textEdit, 1);

    m_rightButtons = new QWidget(this);
    m_rightButtons->setObjectName(QStringLiteral("ChatInputRightButtons"));
    m_rightButtons->setStyleSheet(StyleSheet::clear("QWidget#ChatInputRightButtons"));
    m_rightButtonsLayout = new QHBoxLayout(m_rightButtons);
    m_rightButtonsLayout->setContentsMargins(0, 0, 0, 0);
    m_rightButtonsLayout->setSpacing(r(kRightButtonsSpacing * s));
    m_rightButtonsLayout->addWidget(m_talkButton, 0, Qt::AlignVCenter);
    m_rightButtonsLayout->addWidget(m_sendButton, 0, Qt::AlignVCenter);

    m_functionRow = new QWidget(this);
    m_functionRow->setObjectName(QStringLiteral("ChatInputFunctionRow"));
    m_functionRow->setStyleSheet(StyleSheet::clear("QWidget#ChatInputFunctionRow"));
    m_functionRowLayout = new QHBoxLayout(m_functionRow);
    m_functionRowLayout->setContentsMargins(0, 0, 0, 0);
    m_functionRowLayout->setSpacing(r(kFunctionRowSpacing * s));
    m_functionRowLayout->addWidget(m_speakerAttachGroup, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_functionRowLayout->addStretch();
    m_functionRowLayout->addWidget(m_rightButtons, 0, Qt::AlignRight | Qt::AlignVCenter);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(r(kMarginLeft * s), r(kMarginTop * s), r(kMarginRight * s),
                                 r(kMarginBottom * s));
    // Only the input row stretches. Once `setScale` has fixed the function row, a frame 291 high
    // at scale 1 leaves 291 - 20 - 24 - 50 = 197 for the input row.
    m_layout->setSpacing(0);
    m_layout->addWidget(m_inputRow, 1);
    m_layout->addWidget(m_functionRow, 0);
}

// Applies the scale to every margin, gap and button: at 1.5 the buttons become 75 square and the
// gap between them 21. `m_scale` must be stored first, because `showImageThumbnail` reads it to
// size the picture.
void ChatInputFrame::setScale(double s)
{
    m_scale = s;
    m_volumePopup->setScale(s);
    m_layout->setContentsMargins(r(kMarginLeft * s), r(kMarginTop * s), r(kMarginRight * s),
                                 r(kMarginBottom * s));
    m_layout->setSpacing(0);
    m_functionRow->setFixedHeight(r(kFunctionRowHeight * s));
    m_functionRowLayout->setSpacing(r(kFunctionRowSpacing * s));
    m_rightButtonsLayout->setSpacing(r(kRightButtonsSpacing * s));
    showImageThumbnail(hasImage());
    m_speakerAttachGroup->setScale(s);
    const int button = r(kButtonSide * s);
    m_sendButton->setFixedSize(button, button);
    m_talkButton->setFixedSize(button, button);
    QFont font = m_textEdit->font();
    font.setPixelSize(kEditFontPixels);
    m_textEdit->setFont(font);
    update();
}

// The edit's hidden flag doubles as the record of this state: `showImageThumbnail` reads it to
// decide whether a picture may appear.
void ChatInputFrame::setControlsVisible(bool visible)
{
    m_textEdit->setVisible(visible);
    m_sendButton->setVisible(visible);
    m_talkButton->setVisible(visible);
    m_speakerAttachGroup->setVisible(visible);
    m_imageThumbnail->setVisible(visible && hasImage());
}

// The thumbnail widget is the single record of the attached picture; the frame keeps no copy of
// the path or a flag.
bool ChatInputFrame::hasImage() const
{
    return m_imageThumbnail->thumbnail()->hasImage();
}

QString ChatInputFrame::imagePath() const
{
    return m_imageThumbnail->thumbnail()->imagePath();
}

// Both failures end in `clearImage`, so a rejected file also removes the picture that was attached
// before. The file is decoded first and its size on disk checked after; exactly 10485760 bytes
// still pass.
bool ChatInputFrame::setImage(const QString& path)
{
    const QPixmap image(path);
    if (image.isNull()) {
        writeLog(LogInfo, kImageTag, "图片加载失败: %s", path.toLocal8Bit().constData());
        clearImage();
        return false;
    }
    if (QFileInfo(path).size() > kMaxImageBytes) {
        writeLog(LogInfo, kImageTag, "图片超过10MB限制: %s", path.toLocal8Bit().constData());
        clearImage();
        return false;
    }
    m_imageThumbnail->thumbnail()->setImage(path, image);
    showImageThumbnail(true);
    return true;
}

void ChatInputFrame::clearImage()
{
    m_imageThumbnail->clear();
    showImageThumbnail(false);
}

void ChatInputFrame::showImageThumbnail(bool shown)
{
    // Before the first `setScale` the stored scale is 0 and would shrink the picture to nothing,
    // so the scale is worked out from the frame's size instead.
    const double s = m_scale > 0 ? m_scale : chatInputPanelScale(this);
    if (shown) {
        const int side = r(kThumbnailSide * s);
        m_imageThumbnail->setFixedSize(side, side);
        // A call or a push-to-talk hides the edit and the picture with it; a relayout meanwhile
        // must not bring the picture back alone.
        m_imageThumbnail->setVisible(!m_textEdit->isHidden());
        m_inputRowLayout->setSpacing(r(kThumbnailSpacing * s));
    } else {
        // Size and spacing both go to 0, so the text starts at the row's left edge with no gap
        // left for the picture.
        m_imageThumbnail->setFixedSize(0, 0);
        m_imageThumbnail->hide();
        m_inputRowLayout->setSpacing(0);
    }
}

// Scrolls to the caret at once and opens a window of 250 ms in which `eventFilter` does so again
// on each viewport resize or font change. Each of these restarts the interval: a resize at 200 ms
// moves the end to 450 ms.
void ChatInputFrame::revealCursorSoon()
{
    m_cursorRevealPending = true;
    m_textEdit->ensureCursorVisible();
    m_cursorRevealTimer->start();
}

// Runs once 250 ms have passed without a resize or font change. It scrolls to the caret a last
// time and clears the flag, after which `eventFilter` no longer follows the layout.
void ChatInputFrame::onCursorRevealTimeout()
{
    m_cursorRevealTimer->stop();
    if (m_cursorRevealPending && m_textEdit) {
        m_textEdit->ensureCursorVisible();
        m_cursorRevealTimer->start();
    }
    m_cursorRevealPending = false;
}

// An over-long change is undone as a whole, not cut: with 598 characters in place, inserting 5
// gives 603, and the edit returns to the 598. Exactly 600 is accepted. The signal is emitted in
// both cases, with the text that finally stands in the edit.
void ChatInputFrame::guardLength()
{
    const QString text = m_textEdit->toPlainText();
    if (text.size() > kMaxTextLength) {
        {
            // Without the blocker `setPlainText` would emit `textChanged` and enter this method
            // again.
            const QSignalBlocker blocker(m_textEdit);
            m_textEdit->setPlainText(m_lastValidText);
        }
        // `setPlainText` puts the caret at the start, so it is moved back to where it was after
        // the last accepted change, kept within the restored text.
        QTextCursor cursor = m_textEdit->textCursor();
        cursor.setPosition(
            std::min<int>(m_lastValidCursorPosition, static_cast<int>(m_lastValidText.size())));
        m_textEdit->setTextCursor(cursor);
        writeLog(LogInfo, kTag, "文字超过最大限制 %d 字符，已恢复上一次有效输入", kMaxTextLength);
    } else {
        m_lastValidText = text;
        m_lastValidCursorPosition = m_textEdit->textCursor().position();
    }
    emit inputTextChanged(m_textEdit->toPlainText());
}

// Unlike `guardLength`, this keeps as much of the text as fits. The signals are blocked during the
// insertion, so the method itself has to store the last valid state and emit `inputTextChanged`.
void ChatInputFrame::pasteClipboardText()
{
    // Only text is taken: a picture on the clipboard is attached through the picker, never here.
    const QString clipboard = QApplication::clipboard()->text(QClipboard::Clipboard);
    if (clipboard.isEmpty())
        return;
    QTextCursor cursor = m_textEdit->textCursor();
    // The selection is replaced by the paste, so its length counts as free: with 590 characters of
    // which 20 are selected, the room is 20 - 590 + 600 = 30.
    const int room = static_cast<int>(cursor.selectedText().size())
                     - static_cast<int>(m_textEdit->toPlainText().size()) + kMaxTextLength;
    const QString pasted = pasteablePrefix(clipboard, room);
    if (pasted.isEmpty()) {
        writeLog(LogInfo, kTag, "粘贴失败：已达到最大字符限制 %d", kMaxTextLength);
        return;
    }
    {
        const QSignalBlocker blocker(m_textEdit);
        cursor.insertText(pasted);
        m_textEdit->setTextCursor(cursor);
    }
    const QString text = m_textEdit->toPlainText();
    if (text.size() <= kMaxTextLength) {
        m_lastValidText = text;
        m_lastValidCursorPosition = m_textEdit->textCursor().position();
        emit inputTextChanged(text);
    }
    writeLog(LogInfo, kTag, "粘贴成功，截断到 %d 字符", kMaxTextLength);
}

// Returns true for keys that must not reach the edit. Shift+Enter falls through and becomes a line
// break there.
bool ChatInputFrame::handleEditKey(QKeyEvent* event)
{
    // The key is consumed even when nothing can be pasted; otherwise the edit would run its own
    // paste as well.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_V) {
        pasteClipboardText();
        return true;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // While an input method composes, Enter confirms its pre-edit text: the message is not
    // finished yet, and the key is neither a send nor a line break.
    if (enter && Composition::isComposing(m_textEdit))
        return true;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        emit sendMessage(m_textEdit->toPlainText());
        return true;
    }
    return false;
}

// Key presses of the edit are settled first, by `handleEditKey` alone. Resizes and font changes
// are only observed and still travel on to their widget.
bool ChatInputFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textEdit && event->type() == QEvent::KeyPress)
        return handleEditKey(static_cast<QKeyEvent*>(event));
    if (m_cursorRevealPending
        && ((watched == m_textEdit->viewport() && event->type() == QEvent::Resize)
            || (watched == m_textEdit && event->type() == QEvent::FontChange))) {
        m_textEdit->ensureCursorVisible();
        m_cursorRevealTimer->start();
    }
    if (watched == m_speakerAttachGroup->speakerButton() && event->type() == QEvent::Enter)
        return openVolumePopup();
    return QWidget::eventFilter(watched, event);
}

// Given in screen coordinates, to be compared with `QCursor::pos()` in `pollVolumePopup`.
QRect ChatInputFrame::speakerButtonGlobalRect() const
{
    const QPushButton* button = m_speakerAttachGroup->speakerButton();
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

// The result is what `eventFilter` returns for the Enter event: true swallows it when the popup is
// already open, false lets the button have it and show its hover look.
bool ChatInputFrame::openVolumePopup()
{
    if (!m_volumePopup)
        return false;
    if (m_volumePopup->isVisible()) {
        m_volumePopup->cancelAutoHide();
        return true;
    }
    const auto& call = m_callVolume;
    // Shows the volume that a drag would change: the call's during a call, otherwise the global
    // one.
    m_volumePopup->setVolume(call.isInCall() ? call.volume() : m_globalVolume.volume());
    m_volumePopup->showAt(speakerButtonGlobalRect());
    if (!m_volumePollTimer->isActive())
        m_volumePollTimer->start();
    return false;
}

void ChatInputFrame::pollVolumePopup()
{
    ++m_volumePolls;
    if (!m_volumePopup || !m_volumePopup->isVisible()) {
        m_volumePollTimer->stop();
        return;
    }
    // `setControlsVisible` can hide the button beneath an open popup, which then has nothing to
    // belong to and is closed.
    if (!m_speakerAttachGroup || !m_speakerAttachGroup->isVisible()
        || !m_speakerAttachGroup->speakerButton()->isVisible()) {
        hideVolumePopup();
        return;
    }
    // During a drag the pointer may leave the area without closing the popup; only a change of
    // user ends it.
    if (m_volumePopup->isDragging()) {
        if (currentUserId() != m_dragUserId)
            m_volumePopup->hide();
        return;
    }
    // A region joins the two shapes without filling the space around them. At scale 1 the popup is
    // 32 wide and the button 50, so a point just beside the popup counts as outside, though a
    // bounding rectangle would include it.
    const QRegion area = QRegion(speakerButtonGlobalRect()) + m_volumePopup->geometry();
    if (area.contains(QCursor::pos()))
        m_volumePopup->cancelAutoHide();
    else
        hideVolumePopup();
}

void ChatInputFrame::hideVolumePopup()
{
    if (m_volumePopup)
        m_volumePopup->hide();
    m_volumePollTimer->stop();
}

// Records mode and user at the start of the drag; `onVolumeValue` measures each later value
// against them.
void ChatInputFrame::onVolumeDragStarted()
{
    m_dragStartedInCallMode = m_callVolume.isInCall();
    m_dragUserId = currentUserId();
    // Touching the slider always unmutes.
    if (m_dragStartedInCallMode)
        m_callVolume.setEnabled(true);
    else
        m_globalVolume.setSpeakerEnabled(true);
}

// A value is dropped when the user id was empty at the start, or the user or call mode has changed
// since. If a call begins in mid-drag, `isInCall()` is true against a recorded false, so the
// override is released and the popup hidden.
void ChatInputFrame::onVolumeValue(int volume, bool committed)
{
    const QString userId = currentUserId();
    const bool stale = m_dragUserId.isEmpty() || m_dragUserId != userId
                       || m_callVolume.isInCall() != m_dragStartedInCallMode;
    if (stale) {
        endVolumeOverride();
        m_volumePopup->hide();
        return;
    }
    // In a call, previews and commits alike set the volume directly. Outside one, a preview is
    // only an override held under the popup, and the commit alone calls `setVolume`.
    if (m_dragStartedInCallMode)
        m_callVolume.setVolume(volume);
    else if (committed)
        m_globalVolume.setVolume(volume);
    else if (m_volumePopup && !userId.isEmpty())
        m_globalVolume.setVolumeOverride(m_volumePopup, volume);
}

void ChatInputFrame::endVolumeOverride()
{
    m_globalVolume.releaseVolumeOverride(m_volumePopup);
}

void ChatInputFrame::hideEvent(QHideEvent* event)
{
    // Closes the popup at once, where the poll would notice the hidden button only at its next
    // tick, up to 50 ms later.
    hideVolumePopup();
    QWidget::hideEvent(event);
}

// Scaling the picture is costly, so the result is kept until the size or the pixel ratio changes;
// moving from a screen at 1.0 to one at 1.25 rebuilds it.
void ChatInputFrame::paintEvent(QPaintEvent*)
{
    const double ratio = devicePixelRatioF();
    if (width() >= 1 && height() >= 1
        && (m_background.isNull() || width() != m_backgroundWidth || height() != m_backgroundHeight
            || std::abs(ratio - m_backgroundRatio) >= kRatioTolerance)) {
        m_background = HiDpiIcon::ScaleToLogical(
            uiutils::LegacyImageLoader::loadLocalCached(QString::fromLatin1(kBackground)), width(),
            height(), ratio);
        m_backgroundWidth = width();
        m_backgroundHeight = height();
        m_backgroundRatio = ratio;
    }
    // A failed load leaves the pixmap null: nothing is drawn, and the next paint tries again.
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(rect(), m_background);
}

}
