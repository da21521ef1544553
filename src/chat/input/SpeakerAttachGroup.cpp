/*
 * Shows the speaker switch and the attach button, with a painted divider between them. A speaker
 * click changes either the call's switch or the user's, and the icon follows through the services'
 * signals instead of being set by the click. Each signal makes the group read the switch in effect
 * afresh. setScale() lays everything out again from the design numbers.
 */
#include "chat/input/SpeakerAttachGroup.h"

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/input/ChatInputStyle.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"

#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace lumiaro {

namespace {

constexpr const char* kTag = "SpeakerAttachGroup";

// Design geometry at scale 1.
constexpr int kGroupWidth = 104;
constexpr int kGroupHeight = 40;
constexpr int kButtonSide = 40;
// The gap between the buttons runs from 40 to 64, with the divider in its middle at 52; the attach
// button ends at 64 + 40 = 104, the group's width.
constexpr int kAttachX = 64;
constexpr int kDividerX = 52;
constexpr int kDividerY = 10;
constexpr int kDividerHeight = 20;
const QColor kDividerColour = Palette::withAlpha(Palette::kBlack, 51);

int r(double value)
{
    return DesignScale::roundAway(value);
}

// Leaves a widget that already has the size alone, which spares a needless layout pass.
void resizeIfNeeded(QWidget* widget, QSize size)
{
    if (widget->size() != size)
        widget->setFixedSize(size);
}

}

SpeakerAttachGroup::SpeakerAttachGroup(CallModeVolumeService& callVolume,
                                       GlobalVolumeService& globalVolume, QWidget* parent)
    : QWidget(parent)
    , m_callVolume(callVolume)
    , m_globalVolume(globalVolume)
    , m_speakerButton(new QPushButton(this))
    , m_attachButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("SpeakerAttachGroup"));
    setAttribute(Qt::WA_TranslucentBackground);

    m_speakerButton->setObjectName(QStringLiteral("speakerButton"));
    m_speakerButton->setCursor(Qt::PointingHandCursor);
    // A starting look only: m_shownState stays -1 until showState() runs.
    m_speakerButton->setStyleSheet(ChatInputStyle::speakerOnButton());
    connect(m_speakerButton, &QPushButton::clicked, this, &SpeakerAttachGroup::toggleSpeaker);

    m_attachButton->setObjectName(QStringLiteral("attachButton"));
    m_attachButton->setCursor(Qt::PointingHandCursor);
    m_attachButton->setStyleSheet(ChatInputStyle::attachButton());
    // A click on either leaves the keyboard with the message being typed (also once the picture
    // picker has closed); Tab still reaches them.
    for (QPushButton* button : {m_speakerButton, m_attachButton})
        button->setFocusPolicy(Qt::TabFocus);

    connect(&m_globalVolume, &GlobalVolumeService::enabledChanged, this,
            &SpeakerAttachGroup::onSpeakerEnabledChanged);
    connect(&m_callVolume, &CallModeVolumeService::enabledChanged, this,
            &SpeakerAttachGroup::onSpeakerEnabledChanged);
    connect(&m_callVolume, &CallModeVolumeService::callModeChanged, this,
            &SpeakerAttachGroup::onSpeakerForcedChanged);

    setFixedSize(kGroupWidth, kGroupHeight);
    m_speakerButton->setFixedSize(kButtonSide, kButtonSide);
    m_attachButton->setFixedSize(kButtonSide, kButtonSide);
    m_speakerButton->move(0, 0);
    m_attachButton->move(kAttachX, 0);
}

bool SpeakerAttachGroup::effectiveSpeakerEnabled() const
{
    const auto& call = m_callVolume;
    return call.isInCall() ? call.isEnabled() : UserConfig::isSpeakerEnabled();
}

// The signal's value is ignored on purpose: it may come from the switch that is not in effect,
// such as the user's own during a call, and must not reach the icon.
void SpeakerAttachGroup::onSpeakerEnabledChanged(bool)
{
    syncSpeakerIconFromEffective();
}

// Entering or leaving a call changes which switch counts, so the icon can change although neither
// switch moved.
void SpeakerAttachGroup::onSpeakerForcedChanged(bool)
{
    syncSpeakerIconFromEffective();
}

// If reading the switch throws, the icon and m_shownState stay as they were, and the false
// returned then does not describe the switch.
bool SpeakerAttachGroup::syncSpeakerIconFromEffective()
{
    bool enabled = false;
    try {
        enabled = effectiveSpeakerEnabled();
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "syncSpeakerIconFromEffective: 异常");
        return false;
    }
    showState(enabled);
    return enabled;
}

void SpeakerAttachGroup::showState(bool enabled)
{
    m_speakerButton->setStyleSheet(enabled ? ChatInputStyle::speakerOnButton()
                                           : ChatInputStyle::speakerOffButton());
    m_shownState = enabled ? 1 : 0;
}

// Must pick the switch by the same test as effectiveSpeakerEnabled(), or a click would change one
// switch while the icon shows the other.
void SpeakerAttachGroup::toggleSpeaker()
{
    auto& call = m_callVolume;
    if (call.isInCall())
        call.setEnabled(!call.isEnabled());
    else
        m_globalVolume.setSpeakerEnabled(!UserConfig::isSpeakerEnabled());
}

void SpeakerAttachGroup::setScale(double scale)
{
    const bool enabled = effectiveSpeakerEnabled();
    // qFuzzyCompare() is of no use near zero, and m_scale starts at 0, so both sides are raised by
    // 1. The first call compares 2 with 1 at scale 1 and goes on. An equal scale still goes on if
    // the icon is out of date.
    if (qFuzzyCompare(1.0 + scale, 1.0 + m_scale) && m_shownState == (enabled ? 1 : 0))
        return;
    resizeIfNeeded(this, QSize(r(kGroupWidth * scale), r(kGroupHeight * scale)));
    const QSize button(r(kButtonSide * scale), r(kButtonSide * scale));
    resizeIfNeeded(m_speakerButton, button);
    resizeIfNeeded(m_attachButton, button);
    m_speakerButton->move(0, 0);
    m_attachButton->move(r(kAttachX * scale), 0);
    showState(enabled);
    m_scale = scale;
    update();
}

// Before the first setScale() the scale comes from DesignScale. The line is at least one pixel
// wide, so it does not vanish at small scales: scale 1 gives 52, 10, 1 by 20, and scale 2 gives
// 104, 20, 2 by 40.
QRect SpeakerAttachGroup::dividerRect() const
{
    const double s = m_scale > 0 ? m_scale : DesignScale::scale(this);
    const int width = r(s) < 2 ? 1 : std::max(1, r(s));
    return {r(kDividerX * s), r(kDividerY * s), width, r(kDividerHeight * s)};
}

void SpeakerAttachGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(dividerRect(), kDividerColour);
}

}
