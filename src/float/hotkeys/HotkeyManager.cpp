/*
 * Turns key and side button events from GlobalKeys into queued signals for the app's shortcuts and
 * for a game's open-mic keys. Start creates the key source and loads the bindings, SetBinding
 * grabs a key or puts the old one back, and Stop releases it all. The open-mic keys are watched,
 * not grabbed, and m_heldMask keeps one bit for each one held, so several keys act as a single
 * switch. Signals are posted to the event loop, so their receivers do not run inside the key
 * callbacks.
 */
#include "float/hotkeys/HotkeyManager.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "platform/desktop/GlobalKeys.h"

#include <QMetaObject>

namespace lumiaro {
namespace {

constexpr char kTag[] = "HotkeyManager";
// Separate bits, so modifiers combine with a bitwise or: Control with Shift gives 2 | 4 = 6.
constexpr int kModAlt = 1, kModControl = 2, kModShift = 4, kModWin = 8;

struct TableKey {
    Qt::Key key;
    int virtualKey;
};

// Keys whose Qt value differs from their virtual key code. Return and Enter share code 13, so as
// bindings the two cannot be told apart.
constexpr TableKey kKeyTable[] = {
    {Qt::Key_Escape, 27}, {Qt::Key_Tab, 9},     {Qt::Key_Space, 32},    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},  {Qt::Key_Home, 36},   {Qt::Key_End, 35},      {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_Left, 37},
    {Qt::Key_Right, 39},  {Qt::Key_Up, 38},     {Qt::Key_Down, 40},
};

int translateKey(Qt::Key key)
{
    // Function keys lie in one unbroken run on both sides, so the distance carries over: F5 is F1
    // + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return platform::KeyCode::F1 + (key - Qt::Key_F1);
    // Qt's values for letters and digits equal the virtual key codes, for example 65 for A and 48
    // for 0.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return int(key);
    for (const TableKey& entry : kKeyTable)
        if (entry.key == key)
            return entry.virtualKey;
    // Zero means the key has no translation; toNativeHotkey turns it into a result that is not ok.
    return 0;
}

bool validId(HotkeyId id)
{
    return int(id) >= 1 && int(id) <= 4;
}

const char* okOrDash(bool registered)
{
    return registered ? "OK" : "-";
}

}

// Only the first chord of the sequence counts. Control+Shift+K becomes {true, 6, 75}; an empty
// sequence or a key without a code gives a result whose ok is not set.
NativeHotkey toNativeHotkey(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return {};
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
    int modifiers = 0;
    if (qtModifiers & Qt::ShiftModifier)
        modifiers |= kModShift;
    if (qtModifiers & Qt::ControlModifier)
        modifiers |= kModControl;
    if (qtModifiers & Qt::AltModifier)
        modifiers |= kModAlt;
    if (qtModifiers & Qt::MetaModifier)
        modifiers |= kModWin;
    const int virtualKey = translateKey(combination.key());
    if (!virtualKey)
        return {};
    return {true, modifiers, virtualKey};
}

// Puts the shortcut's text into the hint. With Ctrl+K bound, "Hold %1" becomes "Hold Ctrl+K", and
// a hint without a placeholder is replaced by the bare shortcut. An id outside 1 to 3 or an empty
// shortcut gives the fallback.
QString formatHotkeyText(HotkeyId id, const QString& hint, const QString& fallback)
{
    const bool configurable = int(id) >= 1 && int(id) <= 3;
    const QKeySequence sequence = configurable ? UserConfig::getShortcut(id) : QKeySequence();
    if (sequence.isEmpty())
        return fallback;
    const QString text = sequence.toString(QKeySequence::NativeText);
    if (text.isEmpty())
        return fallback;
    if (hint.contains(QLatin1String("%1")))
        return QString(hint).replace(QLatin1String("%1"), text);
    if (hint.contains(QLatin1String("%@")))
        return QString(hint).replace(QLatin1String("%@"), text);
    return text;
}

HotkeyManager::HotkeyManager()
{
    // Registering the type lets queued connections carry a HotkeyId argument.
    qRegisterMetaType<HotkeyId>("lumiaro::HotkeyId");
}

HotkeyManager::~HotkeyManager()
{
    Stop();
}

void HotkeyManager::Start()
{
    if (m_started)
        return;
    auto* keys = new platform::GlobalKeys(this);
    // m_started stays false on this path, so a later Start tries again.
    if (!keys->available()) {
        delete keys;
        writeLog(LogWarning, kTag, "CreateMessageWindow failed, error=%lu", 0UL);
        writeLog(LogWarning, kTag, "Start: 无法创建消息窗口，热键不可用");
        return;
    }
    m_keys = keys;
    // A release can reach onKeyReleased both from the grab and from the key watch. The held flag
    // and the held mask make the second one harmless.
    connect(keys, &platform::GlobalKeys::grabbedKeyPressed, this, &HotkeyManager::onHotkey);
    connect(keys, &platform::GlobalKeys::grabbedKeyReleased, this,
            [this](int, int key) { onKeyReleased(key); });
    connect(keys, &platform::GlobalKeys::keyDown, this, &HotkeyManager::onKeyDown);
    connect(keys, &platform::GlobalKeys::keyUp, this, &HotkeyManager::onKeyReleased);
    connect(keys, &platform::GlobalKeys::sideButtonDown, this,
            [this](int button) { onSideButton(button, true); });
    connect(keys, &platform::GlobalKeys::sideButtonUp, this,
            [this](int button) { onSideButton(button, false); });
    m_started = true;
    // m_keys has to be set by now, or SetBinding would store the shortcuts without grabbing them.
    // Each call also emits bindingChanged.
    for (const HotkeyId id : {HotkeyId::EndPlay, HotkeyId::PressVoice, HotkeyId::VoiceCall})
        SetBinding(id, UserConfig::getShortcut(id));
    writeLog(LogInfo, kTag, "LoadBindingsFromConfig 完成: EndPlay=%s, PressVoice=%s, VoiceCall=%s",
             okOrDash(bindingOf(HotkeyId::EndPlay).registered),
             okOrDash(bindingOf(HotkeyId::PressVoice).registered),
             okOrDash(bindingOf(HotkeyId::VoiceCall).registered));
}

void HotkeyManager::Stop()
{
    if (m_keys && m_keys->watchingSideButtons())
        setSideButtonWatch(false);
    // Clears the watch without a release signal, so a listener learns of the end through stopped()
    // when the manager was running.
    const auto clearWatch = [this] {
        m_heldMask = 0;
        m_watched = {};
        m_watchedCount = 0;
        m_watchedGameId.clear();
    };
    if (!m_started) {
        clearWatch();
        return;
    }
    setKeyWatch(false);
    // The grabs are given back while the key source still exists; it is deleted right after the
    // loop. The bindings keep their sequences and are merely marked as not registered.
    for (int id = 1; id <= kBindingCount; ++id)
        if (bindingOf(HotkeyId(id)).registered)
            unregisterKey(HotkeyId(id));
    delete m_keys.data();
    m_pressVoiceHeld = false;
    m_pressVoiceKey = 0;
    clearWatch();
    m_started = false;
    writeLog(LogInfo, kTag, "Stop 完成: 所有热键已注销");
    emit stopped();
}

bool HotkeyManager::registerKey(HotkeyId id, int modifiers, int virtualKey)
{
    return m_keys && m_keys->grab(int(id), modifiers, virtualKey);
}

void HotkeyManager::unregisterKey(HotkeyId id)
{
    if (m_keys)
        m_keys->ungrab(int(id));
    bindingOf(id).registered = false;
}

void HotkeyManager::restoreBinding(HotkeyId id, const char* failureLog)
{
    Binding& binding = bindingOf(id);
    // A virtual key of 0 means nothing was bound before, so there is nothing to restore.
    if (!binding.virtualKey || !m_keys)
        return;
    binding.registered = registerKey(id, binding.modifiers, binding.virtualKey);
    // failureLog is used as a format string and must take an int and then an unsigned long.
    if (!binding.registered)
        writeLog(LogWarning, kTag, failureLog, int(id), 0UL);
}

// Replaces a shortcut and returns true once the new one is stored. If it cannot be translated or
// grabbed, the old values stay in the binding, its grab is tried again and the result is false. An
// empty sequence unbinds and counts as success.
bool HotkeyManager::SetBinding(HotkeyId id, const QKeySequence& sequence)
{
    if (!validId(id))
        return false;
    Binding& binding = bindingOf(id);
    // The old grab goes first, because the new one uses the same id. Each failure further down
    // therefore has to call restoreBinding.
    if (binding.registered && m_keys)
        unregisterKey(id);
    if (sequence.isEmpty()) {
        binding.sequence = {};
        binding.modifiers = 0;
        binding.virtualKey = 0;
        if (id == HotkeyId::PressVoice) {
            m_pressVoiceKey = 0;
            m_pressVoiceHeld = false;
        }
        writeLog(LogInfo, kTag, "SetBinding: id=%d 已解绑", int(id));
        emit bindingChanged(id, QKeySequence());
        return true;
    }
    const NativeHotkey native = toNativeHotkey(sequence);
    if (!native.ok) {
        writeLog(LogWarning, kTag, "SetBinding: id=%d 序列无法翻译到 VK，保持原绑定不变", int(id));
        restoreBinding(id, "SetBinding: 翻译失败后恢复旧绑定失败 id=%d (error=%lu)");
        return false;
    }
    // Without a key source the shortcut is only stored. The result is true all the same, so
    // isRegistered is what tells whether the key works.
    if (!m_keys) {
        binding.sequence = sequence;
        binding.modifiers = native.modifiers;
        binding.virtualKey = native.virtualKey;
        binding.registered = false;
        emit bindingChanged(id, sequence);
        return true;
    }
    if (!registerKey(id, native.modifiers, native.virtualKey)) {
        writeLog(LogWarning, kTag,
                 "SetBinding: RegisterHotKey 失败 id=%d mods=0x%x vk=0x%x (error=%lu)，"
                 "可能被其他程序占用",
                 int(id), unsigned(native.modifiers), unsigned(native.virtualKey), 0UL);
        restoreBinding(id, "SetBinding: 注册失败后恢复旧绑定失败 id=%d (error=%lu)");
        return false;
    }
    binding.sequence = sequence;
    binding.modifiers = native.modifiers;
    binding.virtualKey = native.virtualKey;
    binding.registered = true;
    writeLog(LogInfo, kTag, "SetBinding: id=%d mods=0x%x vk=0x%x 注册成功", int(id),
             unsigned(native.modifiers), unsigned(native.virtualKey));
    // onKeyReleased compares against this copy of the key. The held flag is reset because the
    // release of the former key would no longer match, and the next press would be taken for a
    // repeat.
    if (id == HotkeyId::PressVoice) {
        m_pressVoiceKey = native.virtualKey;
        m_pressVoiceHeld = false;
    }
    emit bindingChanged(id, sequence);
    return true;
}

void HotkeyManager::SuspendAll()
{
    if (!m_keys)
        return;
    for (int id = 1; id <= kBindingCount; ++id) {
        Binding& binding = bindingOf(HotkeyId(id));
        // Only bindings that are registered now get the suspended mark, so ResumeAll does not grab
        // one that was inactive before.
        if (!binding.registered)
            continue;
        unregisterKey(HotkeyId(id));
        binding.suspended = true;
    }
    writeLog(LogInfo, kTag, "SuspendAll: 所有热键已临时注销");
}

void HotkeyManager::ResumeAll()
{
    if (!m_keys)
        return;
    for (int id = 1; id <= kBindingCount; ++id) {
        Binding& binding = bindingOf(HotkeyId(id));
        // A binding that was emptied in the meantime has virtual key 0 and is skipped.
        if (!binding.suspended || !binding.virtualKey)
            continue;
        binding.suspended = false;
        binding.registered = registerKey(HotkeyId(id), binding.modifiers, binding.virtualKey);
        if (!binding.registered)
            writeLog(LogWarning, kTag, "ResumeAll: 恢复热键失败 id=%d (error=%lu)", id, 0UL);
    }
    writeLog(LogInfo, kTag, "ResumeAll: 热键已恢复注册");
}

QKeySequence HotkeyManager::binding(HotkeyId id) const
{
    return validId(id) ? bindingOf(id).sequence : QKeySequence();
}

bool HotkeyManager::isRegistered(HotkeyId id) const
{
    return validId(id) && bindingOf(id).registered;
}

void HotkeyManager::post(void (HotkeyManager::*signal)())
{
    // The queued call runs later in this object's thread, and Qt drops it if the object is gone by
    // then.
    QMetaObject::invokeMethod(this, [this, signal] { (this->*signal)(); }, Qt::QueuedConnection);
}

void HotkeyManager::postGame(void (HotkeyManager::*signal)(const QString&), const QString& gameId)
{
    // The game id is captured by value, so the signal names the game of the key event even if the
    // watch has moved on to another one.
    QMetaObject::invokeMethod(
        this, [this, signal, gameId] { (this->*signal)(gameId); }, Qt::QueuedConnection);
}

void HotkeyManager::onHotkey(int id, bool repeat)
{
    // A held key repeats; only its first press is an action, or holding the call key would
    // start and end the call over and over.
    switch (HotkeyId(id)) {
    case HotkeyId::EndPlay:
        if (!repeat)
            post(&HotkeyManager::playToggleHotkeyTriggered);
        break;
    case HotkeyId::PressVoice:
        // The held flag, not repeat, filters here, so that each press pairs with one release:
        // exchange returns the old value and only the change from false to true posts.
        if (!m_pressVoiceHeld.exchange(true))
            post(&HotkeyManager::pressVoiceHotkeyPressed);
        break;
    case HotkeyId::VoiceCall:
        if (!repeat)
            post(&HotkeyManager::voiceCallHotkeyTriggered);
        break;
    default:
        break;
    }
}

void HotkeyManager::onKeyReleased(int virtualKey)
{
    // Any release of the key ends press-to-talk, also one that comes while Alt is held or that
    // is Alt itself: the binding's key is what counts, not the modifiers held by then.
    if (m_pressVoiceKey && virtualKey == m_pressVoiceKey && m_pressVoiceHeld.exchange(false))
        post(&HotkeyManager::pressVoiceHotkeyReleased);
    // Modifiers are not compared, as they may have been let go first. Entries that share the key
    // but differ in modifiers are all released, and one that was not held changes nothing.
    for (int index = 0; index < m_watchedCount; ++index)
        if (m_watched[std::size_t(index)].mouseButton == 0
            && m_watched[std::size_t(index)].virtualKey == virtualKey)
            releaseWatched(index);
}

void HotkeyManager::onKeyDown(int virtualKey, int modifiers)
{
    for (int index = 0; index < m_watchedCount; ++index) {
        const Watch& watch = m_watched[std::size_t(index)];
        // Unlike a release, a press needs exactly the entry's modifiers. Entries are unique, so
        // the first match is the only one.
        if (watch.mouseButton == 0 && watch.virtualKey == virtualKey
            && watch.modifiers == modifiers) {
            pressWatched(index);
            return;
        }
    }
}

void HotkeyManager::onSideButton(int button, bool down)
{
    for (int index = 0; index < m_watchedCount; ++index) {
        // The button numbers are those that WatchGameMicKeys assigns, 1 for back and 2 for
        // forward; 0 marks a keyboard entry.
        if (m_watched[std::size_t(index)].mouseButton != button)
            continue;
        if (down) {
            pressWatched(index);
            return;
        }
        releaseWatched(index);
    }
}

// The signal goes out only when the mask leaves zero. With entry 0 held the mask is 1, so pressing
// entry 1 makes it 3 and posts nothing.
void HotkeyManager::pressWatched(int index)
{
    const int bit = 1 << index;
    const int before = m_heldMask.fetch_or(bit);
    if (before == 0)
        postGame(&HotkeyManager::gameMicKeyPressed, m_watchedGameId);
}

void HotkeyManager::releaseWatched(int index)
{
    const int bit = 1 << index;
    // Only the last held key ends the talk. From mask 3, releasing entry 0 sees 3, not 1, and
    // stays silent; releasing entry 1 then sees 2, its own bit, and posts. A release without a
    // press never equals its bit.
    const int before = m_heldMask.fetch_and(~bit);
    if (before == bit)
        postGame(&HotkeyManager::gameMicKeyReleased, m_watchedGameId);
}

void HotkeyManager::releaseAllWatched(const QString& gameId)
{
    // However many keys are held, one release is posted: a mask of 5 stands for entries 0 and 2
    // and still gives a single signal.
    if (m_heldMask.exchange(0) != 0)
        postGame(&HotkeyManager::gameMicKeyReleased, gameId);
}

void HotkeyManager::setSideButtonWatch(bool watch)
{
    if (!m_keys)
        return;
    if (!watch) {
        if (m_keys->watchingSideButtons()) {
            m_keys->watchSideButtons(false);
            writeLog(LogInfo, kTag, "低级鼠标钩子已卸载");
        }
        return;
    }
    if (m_keys->watchingSideButtons())
        return;
    if (m_keys->watchSideButtons(true))
        writeLog(LogInfo, kTag, "低级鼠标钩子安装成功");
    else
        writeLog(LogWarning, kTag,
                 "SetWindowsHookEx WH_MOUSE_LL 失败 (error=%lu)，鼠标侧键开麦不可用", 0UL);
}

void HotkeyManager::setKeyWatch(bool watch)
{
    // A grabbed key's release comes without watching every key: the watch serves the game's
    // open-mic keys alone, and is there while one of them is a keyboard key.
    if (watch == m_keyboardWatched || (watch && !m_keys))
        return;
    if (!watch) {
        if (m_keys)
            m_keys->watchKeys(false);
        m_keyboardWatched = false;
        writeLog(LogInfo, kTag, "低级键盘钩子已卸载");
        return;
    }
    // The flag stores the outcome, not the wish, so a failed start is tried again at the next
    // update.
    m_keyboardWatched = m_keys->watchKeys(true);
    if (m_keyboardWatched)
        writeLog(LogInfo, kTag, "低级键盘钩子安装成功");
    else
        writeLog(LogWarning, kTag,
                 "SetWindowsHookEx WH_KEYBOARD_LL 失败 (error=%lu)，开麦对话松开事件不可用", 0UL);
}

// Derives both watches from the current list, so it has to run after m_watched and m_watchedCount
// have changed. A list with only mouse buttons turns the keyboard watch off, and the other way
// round.
void HotkeyManager::updateKeyWatch()
{
    bool needsKeys = false;
    bool needsButtons = false;
    for (int index = 0; index < m_watchedCount; ++index) {
        needsKeys = needsKeys || m_watched[std::size_t(index)].mouseButton == 0;
        needsButtons = needsButtons || m_watched[std::size_t(index)].mouseButton != 0;
    }
    setKeyWatch(needsKeys);
    setSideButtonWatch(needsButtons);
}

// Builds the new list aside and only then compares and swaps it in, so the running watch is not
// disturbed by entries that get skipped. Empty, untranslatable, repeated and surplus keys are left
// out; the rest are still watched.
void HotkeyManager::WatchGameMicKeys(const QString& gameId, const QList<GameMicKey>& keys)
{
    std::array<Watch, kMaxWatched> entries{};
    int count = 0;
    QString description;
    for (const GameMicKey& key : keys) {
        const int button = key.kind == GameMicKey::Kind::MouseBack      ? 1
                           : key.kind == GameMicKey::Kind::MouseForward ? 2
                                                                        : 0;
        if (button == 0 && key.sequence.isEmpty())
            continue;
        const QByteArray text = key.toString().toUtf8();
        // The limit guards the fixed array, whose index is also the bit number in m_heldMask.
        if (count == kMaxWatched) {
            writeLog(LogWarning, kTag, "WatchGameMicKeys: 超过监视上限 %d, game=%s key=%s",
                     kMaxWatched, qUtf8Printable(gameId), text.constData());
            continue;
        }
        Watch entry{0, 0, button};
        if (button == 0) {
            const NativeHotkey native = toNativeHotkey(key.sequence);
            if (!native.ok || native.virtualKey == 0) {
                writeLog(LogWarning, kTag, "WatchGameMicKeys: 无法翻译开麦键, game=%s key=%s",
                         qUtf8Printable(gameId), text.constData());
                continue;
            }
            entry.virtualKey = native.virtualKey;
            entry.modifiers = native.modifiers;
            const QKeyCombination combination = key.sequence[0];
            // Qt reports a keypad digit as the plain digit plus KeypadModifier, while its virtual
            // key is a different one. Keypad 5 therefore becomes Keypad0 + 5 instead of the code
            // of the upper row's 5.
            if ((combination.keyboardModifiers() & Qt::KeypadModifier)
                && combination.key() >= Qt::Key_0 && combination.key() <= Qt::Key_9)
                entry.virtualKey = platform::KeyCode::Keypad0 + (combination.key() - Qt::Key_0);
        }
        if (std::find(entries.begin(), entries.begin() + count, entry) != entries.begin() + count) {
            writeLog(LogInfo, kTag, "WatchGameMicKeys: 重复的开麦键只监视一次, game=%s key=%s",
                     qUtf8Printable(gameId), text.constData());
            continue;
        }
        entries[std::size_t(count++)] = entry;
        if (!description.isEmpty())
            description += QLatin1Char('/');
        description += key.toString();
    }

    if (count == 0) {
        const int oldCount = m_watchedCount;
        // A key still held is released under the old game's id before the list goes, as its real
        // release will find no entry any more.
        releaseAllWatched(m_watchedGameId);
        m_watched = {};
        m_watchedCount = 0;
        m_watchedGameId.clear();
        updateKeyWatch();
        m_watchedGameId = gameId;
        if (oldCount > 0)
            writeLog(LogInfo, kTag, "WatchGameMicKeys: 已停止监视");
        return;
    }
    // The same game with the same keys in the same order keeps the held mask, so a talk in
    // progress is not cut off. The watches are still brought up to date, in case they could not be
    // started earlier.
    if (gameId == m_watchedGameId && count == m_watchedCount
        && std::equal(entries.begin(), entries.begin() + count, m_watched.begin())) {
        updateKeyWatch();
        return;
    }
    // The held bits refer to places in the old list, so they are cleared, and the release posted
    // for the old game, before the new entries take those places.
    releaseAllWatched(m_watchedGameId);
    m_watchedGameId = gameId;
    m_watched = entries;
    m_watchedCount = count;
    updateKeyWatch();
    writeLog(LogInfo, kTag, "WatchGameMicKeys: game=%s count=%d keys=%s mouseHook=%s",
             qUtf8Printable(gameId), count, qUtf8Printable(description),
             m_keys && m_keys->watchingSideButtons() ? "yes" : "no");
}

void HotkeyManager::StopWatchingGameMicKeys()
{
    // An empty key list takes the path that releases held keys and turns both watches off.
    WatchGameMicKeys(QString(), {});
}

}
