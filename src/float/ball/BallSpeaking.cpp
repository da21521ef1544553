/*
 * Settles who speaks from two inputs, the requests and a flag for the character's voice. Only the
 * change from the character to the user goes through the timer; another request applies at once
 * and ends the wait. The free functions at the end turn a speaker into the paths of its built-in
 * frames.
 */
#include "float/ball/BallSpeaking.h"

#include "core/log/Log.h"
#include "float/ball/DesktopPictures.h"

#include <QStringList>

namespace lumiaro {
namespace {

constexpr char kTag[] = "VyrPopupBall";
constexpr int kSpeakingDebounceMs = 200;
constexpr int kFrameCount = 4;
const QString kResources = QStringLiteral(":/Lumiaro/resources/");

}

BallSpeaking::BallSpeaking(QObject* parent)
    : QObject(parent)
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(kSpeakingDebounceMs);
    // The flag as it stands when the timer fires decides. If the character is still heard after
    // 200 ms, the result equals the state and nothing is emitted; if not, the state becomes
    // UserSpeaking and settled goes out.
    connect(&debounce_, &QTimer::timeout, this, [this] {
        const SpeakingState final =
            bot_speaking_ ? SpeakingState::BotSpeaking : SpeakingState::UserSpeaking;
        // Set before the early return, because set() changes the state alone and the two may
        // differ.
        asked_ = final;
        if (final == state_)
            return;
        state_ = final;
        emit settled(final);
        writeLog(LogInfo, kTag, "Debounce applied: final speaking state = %d (bot_speaking_=%d)",
                 int(final), int(bot_speaking_));
    });
}

void BallSpeaking::request(SpeakingState next)
{
    if (state_ == SpeakingState::BotSpeaking && next == SpeakingState::UserSpeaking) {
        // Starting a running timer restarts it, so a repeated request puts the change off by
        // another 200 ms.
        debounce_.start();
        writeLog(LogDebug, kTag, "BotSpeaking→UserSpeaking debounce started (200ms)");
        return;
    }
    // A later state wins over a change still waiting, or the wait would end in UserSpeaking
    // after the speech is long over.
    debounce_.stop();
    // There is no check for an unchanged state here, so a repeated request emits settled again.
    state_ = next;
    asked_ = next;
    emit settled(next);
    writeLog(LogInfo, kTag, "SetSpeakingState: %d", int(next));
}

void BallSpeaking::setBotSpeaking(bool speaking)
{
    if (bot_speaking_ == speaking)
        return;
    bot_speaking_ = speaking;
    writeLog(LogDebug, kTag, "setBotSpeaking: %d", int(speaking));
    if (speaking && debounce_.isActive()) {
        debounce_.stop();
        writeLog(LogDebug, kTag, "Debounce cancelled: bot started speaking again");
    }
}

bool BallSpeaking::cancelWaiting()
{
    if (!debounce_.isActive())
        return false;
    debounce_.stop();
    return true;
}

void BallSpeaking::reset()
{
    // No signal goes out, and the flag for the character's voice keeps its value.
    state_ = SpeakingState::Idle;
    asked_ = SpeakingState::Idle;
    debounce_.stop();
}

QStringList speakFramePaths(SpeakingState role, bool minimized, bool defaultCharacter)
{
    // The names with "_mini" belong to the open ball, those with "float_min" to the docked one.
    // The default character in the open ball gets float_bot_speak_mini_default0.png to
    // float_bot_speak_mini_default3.png.
    QString prefix;
    if (role == SpeakingState::UserSpeaking)
        prefix = minimized ? QStringLiteral("float_min_user_speak")
                           : QStringLiteral("float_user_speak_mini");
    else if (defaultCharacter)
        prefix = minimized ? QStringLiteral("float_min_bot_default_speak")
                           : QStringLiteral("float_bot_speak_mini_default");
    else
        prefix = minimized ? QStringLiteral("float_min_bot_speak")
                           : QStringLiteral("float_bot_speak_mini");
    QStringList paths;
    for (int frame = 0; frame < kFrameCount; ++frame)
        paths.append(kResources + prefix + QString::number(frame) + QStringLiteral(".png"));
    return paths;
}

QStringList speakFramePathsOf(SpeakingState role, bool minimized, const QString& agentId)
{
    return speakFramePaths(role, minimized,
                           desktopPictureFor(agentId) == QLatin1String(kDefaultCharacterPicture));
}

}
