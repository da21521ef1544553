#include "float/menu/MiniMenuPopups.h"

#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "platform/desktop/FloatingWindow.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kTopMargin = 5;
constexpr char kMouthIcon[] = ":/Lumiaro/resources/float_mini_menu_ic_zuiti.png";
constexpr char kVoiceIcon[] = ":/Lumiaro/resources/float_mini_menu_ic_voicechange.png";

int rowAt(int y)
{
    return (y - kTopMargin) / MiniMenuPopupBase::kRowHeight;
}

QPixmap iconFor(const QPixmap& source, qreal ratio)
{
    if (source.isNull())
        return {};
    const int side = std::max(1, int(std::lround(20 * ratio)));
    QPixmap scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

void paintIconAndText(QPainter& painter, const QPixmap& icon, const QString& text, int row,
                      qreal ratio)
{
    const int top = kTopMargin + MiniMenuPopupBase::kRowHeight * row;
    if (!icon.isNull())
        painter.drawPixmap(QRect(13, top + 4, 20, 20), iconFor(icon, ratio));
    painter.setPen(Palette::kWhite);
    painter.drawText(QRect(QPoint(37, top), QPoint(101, top + 27)),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}

}

MiniMenuPopupBase::MiniMenuPopupBase(const char* tag, int right_margin)
    // Above the bar, which floats over every window.
    : QWidget(nullptr, platform::floatingWindowFlags() | Qt::NoDropShadowWindowHint)
    , tag_(tag)
    , right_margin_(right_margin)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    hide_timer_ = new QTimer(this);
    hide_timer_->setSingleShot(true);
}

void MiniMenuPopupBase::hideWithDelay()
{
    try {
        hide_timer_->stop();
        hide_timer_->start(kHideDelayMs);
        connect(hide_timer_, &QTimer::timeout, this, &QWidget::hide, Qt::UniqueConnection);
    } catch (...) {
        writeLog(LogWarning, tag_, "hideWithDelay: 异常");
    }
}

void MiniMenuPopupBase::showAtCorner(QPoint corner)
{
    try {
        const QScreen* screen = QGuiApplication::screenAt(corner);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const int left = area.left() + 4;
            const int right = area.right() - right_margin_;
            if (corner.x() > right)
                corner.setX(right);
            else if (corner.x() < left)
                corner.setX(left);
            corner.setY(std::max(corner.y(), area.top() + 6));
        }
        move(corner);
        show();
        if (QWindow* window = windowHandle())
            platform::makeFloating(*window);
        raise();
    } catch (...) {
        writeLog(LogWarning, tag_, "showAt: 异常");
    }
}

void MiniMenuPopupBase::paintBackground(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, Palette::kMiniMenuFill);
}

void MiniMenuPopupBase::paintHighlight(QPainter& painter, int row, int width) const
{
    if (row != hovered_row_)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(5, kTopMargin + kRowHeight * row, width, kRowHeight), 4, 4);
    painter.fillPath(path, Palette::kMiniMenuHighlight);
}

void MiniMenuPopupBase::enterEvent(QEnterEvent*)
{
    hide_timer_->stop();
}

void MiniMenuPopupBase::leaveEvent(QEvent*)
{
    try {
        if (hovered_row_ != -1) {
            hovered_row_ = -1;
            update();
        }
        hideWithDelay();
    } catch (...) {
        writeLog(LogWarning, tag_, "leaveEvent: 异常");
    }
}

void MiniMenuPopupBase::mouseMoveEvent(QMouseEvent* event)
{
    try {
        int row = rowAt(int(event->position().y()));
        if (row < 0 || row >= shownRows())
            row = -1;
        if (row != hovered_row_) {
            hovered_row_ = row;
            update();
        }
    } catch (...) {
        writeLog(LogWarning, tag_, "mouseMoveEvent: 异常");
    }
}

ActionPopup::ActionPopup()
    : MiniMenuPopupBase("ActionPopup", 109)
{
    setFixedSize(106, 94);
}

void ActionPopup::showAt(QPoint anchor)
{
    if (items_.isEmpty())
        return;
    showAtCorner(QPoint(anchor.x(), anchor.y() - 100));
}

int ActionPopup::shownRows() const
{
    return int(
        std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.enabled; }));
}

void ActionPopup::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        paintBackground(painter);
        painter.setFont(FontManager::font(3, 14));
        int row = 0;
        for (const Item& item : std::as_const(items_)) {
            if (!item.enabled)
                continue;
            paintHighlight(painter, row, 96);
            paintIconAndText(painter, item.iconPath.isEmpty() ? QPixmap() : QPixmap(item.iconPath),
                             item.text, row, devicePixelRatioF());
            ++row;
        }
    } catch (...) {
        writeLog(LogWarning, tag_, "paintEvent: 异常");
    }
}

void ActionPopup::mousePressEvent(QMouseEvent* event)
{
    try {
        const int y = int(event->position().y());
        const int row = rowAt(y);
        writeLog(LogInfo, tag_, "mousePressEvent: y=%d row=%d items_size=%d", y, row,
                 int(items_.size()));
        if (row >= 0 && row < items_.size() && items_.at(row).enabled) {
            writeLog(LogInfo, tag_, "mousePressEvent: emit actionTriggered(%d)", row);
            emit actionTriggered(row);
            hide();
        }
    } catch (...) {
        writeLog(LogWarning, tag_, "mousePressEvent: 异常");
    }
}

DialogModePopup::DialogModePopup(FloatMiniMenuViewModel* view_model)
    : MiniMenuPopupBase("DialogModePopup", 132)
    , view_model_(view_model)
{
    setFixedSize(128, 66);
    if (view_model) {
        mode_ = int(view_model->dialogMode());
        connect(view_model, &FloatMiniMenuViewModel::dialogModeChanged, this,
                [this](lumiaro::DialogMode mode) {
                    mode_ = int(mode);
                    update();
                });
        connect(view_model, &FloatMiniMenuViewModel::keyTextsChanged, this,
                &DialogModePopup::refreshHotkeyTexts);
    }
    refreshHotkeyTexts();
}

void DialogModePopup::refreshHotkeyTexts()
{
    try {
        auto text = [](const QString& bound, const char* fallback) {
            return bound.isEmpty() ? QString::fromLatin1(fallback) : bound;
        };
        const QString call = text(view_model_ ? view_model_->voiceCallKeyText() : QString(), "F10");
        const QString talk = text(view_model_ ? view_model_->pressTalkKeyText() : QString(), "F11");
        if (call == voice_call_text_ && talk == press_talk_text_)
            return;
        voice_call_text_ = call;
        press_talk_text_ = talk;
        update();
    } catch (...) {
        writeLog(LogWarning, tag_, "refreshHotkeyTexts: 异常");
    }
}

void DialogModePopup::showAt(QPoint anchor)
{
    showAtCorner(QPoint(anchor.x(), anchor.y() - 72));
}

void DialogModePopup::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        paintBackground(painter);
        painter.setFont(FontManager::font(3, 14));
        const QString texts[2] = {tr("语音通话"), tr("按键对话")};
        const QString keys[2] = {voice_call_text_, press_talk_text_};
        for (int i = 0; i < 2; ++i) {
            const int top = kTopMargin + kRowHeight * i;
            paintHighlight(painter, i, 118);
            const QPointF centre(18, 19 + kRowHeight * i);
            painter.setBrush(Qt::NoBrush);
            if (i == mode_) {
                painter.setPen(QPen(Palette::kMiniMenuChosen, 1.5));
                painter.drawEllipse(centre, 5, 5);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Palette::kMiniMenuChosen);
                painter.drawEllipse(centre, 3, 3);
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.setPen(QPen(Palette::kMiniMenuUnchosenRim, 1.5));
                painter.drawEllipse(centre, 5, 5);
            }
            painter.setPen(Palette::kWhite);
            painter.drawText(QRect(QPoint(27, top), QPoint(123, top + 27)),
                             Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
            painter.save();
            painter.setOpacity(0.8);
            const QRectF badge(89, 11 + kRowHeight * i, 26, 16);
            painter.setPen(QPen(Palette::kWhite, 0.75));
            painter.drawRoundedRect(badge, 4, 4);
            painter.drawText(badge, Qt::AlignCenter, keys[i]);
            painter.restore();
        }
    } catch (...) {
        writeLog(LogWarning, tag_, "paintEvent: 异常");
    }
}

void DialogModePopup::mousePressEvent(QMouseEvent* event)
{
    try {
        if (!view_model_)
            return;
        const int row = rowAt(int(event->position().y()));
        if (row > 1)
            return;
        view_model_->onDialogModeSelected(row == 1 ? lumiaro::DialogMode::kKeypressTalk
                                                   : lumiaro::DialogMode::kVoiceCall);
        hide();
    } catch (...) {
        writeLog(LogWarning, tag_, "mousePressEvent: 异常");
    }
}

FunctionSelectPopup::FunctionSelectPopup(FloatMiniMenuViewModel* view_model)
    : MiniMenuPopupBase("FunctionSelectPopup", 109)
    , view_model_(view_model)
    , mouth_icon_(QString::fromLatin1(kMouthIcon))
    , voice_icon_(QString::fromLatin1(kVoiceIcon))
{
    setFixedSize(106, 66);
    using Icon = std::pair<const QPixmap*, const char*>;
    for (const auto& [icon, path] :
         {Icon{&mouth_icon_, kMouthIcon}, Icon{&voice_icon_, kVoiceIcon}})
        if (icon->isNull())
            writeLog(LogWarning, tag_, "Failed to load icon: %s", path);
    if (view_model) {
        auto refresh = [this](const char* failure) {
            return
                [this, failure] { guarded(tag_, failure, [this] { updateButtonVisibility(); }); };
        };
        connect(view_model, &FloatMiniMenuViewModel::voiceChangerActiveChanged, this,
                refresh("onVoiceChangerActiveChanged: 异常"));
        connect(view_model, &FloatMiniMenuViewModel::mouthSubstituteEnabledChanged, this,
                refresh("onMouthSubstituteEnabledChanged: 异常"));
    }
    updateButtonVisibility();
}

void FunctionSelectPopup::syncState()
{
    if (!view_model_)
        return;
    voice_active_ = view_model_->voiceChangerActive();
    mouth_active_ = view_model_->mouthSubstituteEnabled();
    voice_offered_ = !voice_active_ && view_model_->voiceChangerEverActive();
    mouth_offered_ = !mouth_active_ && view_model_->mouthSubstituteEverEnabled();
}

void FunctionSelectPopup::updateButtonVisibility()
{
    try {
        if (!view_model_)
            return;
        syncState();
        const int rows = shownRows();
        if (rows == 0) {
            hide();
            return;
        }
        const int height = kRowHeight * rows + 10;
        if (height != this->height()) {
            const int bottom = geometry().bottom();
            setFixedSize(106, height);
            if (isVisible())
                move(x(), bottom - height + 1);
        }
        update();
    } catch (...) {
        writeLog(LogWarning, tag_, "updateButtonVisibility: 异常");
    }
}

void FunctionSelectPopup::showAt(QPoint anchor)
{
    syncState();
    const int rows = shownRows();
    if (rows == 0)
        return;
    setFixedSize(106, kRowHeight * rows + 10);
    showAtCorner(QPoint(anchor.x() - 106, anchor.y() - height() - 6));
}

void FunctionSelectPopup::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        paintBackground(painter);
        QFont font(QStringLiteral("PingFang SC"));
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        int row = 0;
        if (mouthRowShown()) {
            paintHighlight(painter, row, 96);
            paintIconAndText(painter, mouth_icon_, mouth_active_ ? tr("结束嘴替") : tr("开始嘴替"),
                             row++, devicePixelRatioF());
        }
        if (voiceRowShown()) {
            paintHighlight(painter, row, 96);
            paintIconAndText(painter, voice_icon_, voice_active_ ? tr("结束变声") : tr("开始变声"),
                             row, devicePixelRatioF());
        }
    } catch (...) {
        writeLog(LogWarning, tag_, "paintEvent: 异常");
    }
}

void FunctionSelectPopup::mousePressEvent(QMouseEvent* event)
{
    try {
        if (!view_model_)
            return;
        syncState();
        const int row = rowAt(int(event->position().y()));
        if (mouthRowShown() && row == 0) {
            if (mouth_active_) {
                writeLog(LogInfo, tag_, "click 结束嘴替 → endMouthSubstituteRequested");
                emit view_model_->endMouthSubstituteRequested();
            } else {
                writeLog(LogInfo, tag_, "click 开始嘴替 → startMouthSubstituteRequested");
                emit view_model_->startMouthSubstituteRequested();
            }
            hide();
            return;
        }
        const int voice_row = mouthRowShown() ? 1 : 0;
        if (voiceRowShown() && row == voice_row) {
            if (voice_active_) {
                writeLog(LogInfo, tag_, "click 结束变声 → endVoiceChangerRequested");
                emit view_model_->endVoiceChangerRequested();
            } else {
                writeLog(LogInfo, tag_, "click 开始变声 → startVoiceChangerRequested");
                emit view_model_->startVoiceChangerRequested();
            }
            hide();
        }
    } catch (...) {
        writeLog(LogWarning, tag_, "mousePressEvent: 异常");
    }
}
