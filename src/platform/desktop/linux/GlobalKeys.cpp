#include "platform/desktop/GlobalKeys.h"

#include "platform/desktop/linux/Xcb.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace platform {
namespace {

// The keysyms of the portable codes that are not characters.
constexpr xcb_keysym_t kKeysymF1 = 0xffbe;
constexpr xcb_keysym_t kKeysymKeypad0 = 0xffb0;
constexpr xcb_keysym_t kKeysymLowerA = 0x61;
constexpr xcb_keysym_t kKeysymUpperA = 0x41;
constexpr xcb_keysym_t kKeysymUpperZ = 0x5a;
constexpr xcb_keysym_t kKeysymDigit0 = 0x30;
constexpr xcb_keysym_t kKeysymDigit9 = 0x39;
constexpr int kLetterCount = 26;
// Two groups of two levels each: the keysyms of a key with and without Shift or Num Lock.
constexpr int kKeysymColumns = 4;

struct NamedKey {
    int code;
    xcb_keysym_t keysym;
};

// The keypad's Enter is Return to the hotkeys: it comes after the main Return, which is the one
// that a grab of Return takes.
constexpr NamedKey kNamedKeys[] = {
    {KeyCode::Backspace, 0xff08}, {KeyCode::Tab, 0xff09},    {KeyCode::Return, 0xff0d},
    {KeyCode::Escape, 0xff1b},    {KeyCode::Space, 0x20},    {KeyCode::PageUp, 0xff55},
    {KeyCode::PageDown, 0xff56},  {KeyCode::End, 0xff57},    {KeyCode::Home, 0xff50},
    {KeyCode::Left, 0xff51},      {KeyCode::Up, 0xff52},     {KeyCode::Right, 0xff53},
    {KeyCode::Down, 0xff54},      {KeyCode::Insert, 0xff63}, {KeyCode::Delete, 0xffff},
    {KeyCode::Shift, 0xffe1},     {KeyCode::Shift, 0xffe2},  {KeyCode::Control, 0xffe3},
    {KeyCode::Control, 0xffe4},   {KeyCode::Alt, 0xffe9},    {KeyCode::Alt, 0xffea},
    {KeyCode::Super, 0xffeb},     {KeyCode::Super, 0xffec},  {KeyCode::Return, 0xff8d},
};

std::optional<xcb_keysym_t> keysymOf(int code)
{
    if (code >= KeyCode::F1 && code <= KeyCode::F24)
        return kKeysymF1 + xcb_keysym_t(code - KeyCode::F1);
    if (code >= KeyCode::Keypad0 && code <= KeyCode::Keypad9)
        return kKeysymKeypad0 + xcb_keysym_t(code - KeyCode::Keypad0);
    if (code >= 'A' && code <= 'Z')
        return kKeysymLowerA + xcb_keysym_t(code - 'A');
    if (code >= '0' && code <= '9')
        return xcb_keysym_t(code);
    for (const NamedKey& named : kNamedKeys)
        if (named.code == code)
            return named.keysym;
    return std::nullopt;
}

int codeOf(xcb_keysym_t keysym)
{
    if (keysym >= kKeysymF1 && keysym < kKeysymF1 + (KeyCode::F24 - KeyCode::F1 + 1))
        return KeyCode::F1 + int(keysym - kKeysymF1);
    if (keysym >= kKeysymKeypad0 && keysym <= kKeysymKeypad0 + 9)
        return KeyCode::Keypad0 + int(keysym - kKeysymKeypad0);
    if (keysym >= kKeysymLowerA && keysym < kKeysymLowerA + kLetterCount)
        return 'A' + int(keysym - kKeysymLowerA);
    if (keysym >= kKeysymUpperA && keysym <= kKeysymUpperZ)
        return int(keysym);
    if (keysym >= kKeysymDigit0 && keysym <= kKeysymDigit9)
        return int(keysym);
    for (const NamedKey& named : kNamedKeys)
        if (named.keysym == keysym)
            return named.code;
    return 0;
}

// The modifiers as the X server numbers them, and the lock keys that a grab must ignore.
constexpr std::uint16_t kXShift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kXControl = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t kXAlt = XCB_MOD_MASK_1;
constexpr std::uint16_t kXSuper = XCB_MOD_MASK_4;
constexpr std::uint16_t kXCapsLock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t kXNumLock = XCB_MOD_MASK_2;
constexpr std::array<std::uint16_t, 4> kLockVariants = {0, kXCapsLock, kXNumLock,
                                                        kXCapsLock | kXNumLock};
constexpr std::uint16_t kXModifiers = kXShift | kXControl | kXAlt | kXSuper;

std::uint16_t toXModifiers(int modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & GlobalKeys::Shift)
        mask |= kXShift;
    if (modifiers & GlobalKeys::Control)
        mask |= kXControl;
    if (modifiers & GlobalKeys::Alt)
        mask |= kXAlt;
    if (modifiers & GlobalKeys::Super)
        mask |= kXSuper;
    return mask;
}

int fromXModifiers(std::uint16_t mask)
{
    int modifiers = 0;
    if (mask & kXShift)
        modifiers |= GlobalKeys::Shift;
    if (mask & kXControl)
        modifiers |= GlobalKeys::Control;
    if (mask & kXAlt)
        modifiers |= GlobalKeys::Alt;
    if (mask & kXSuper)
        modifiers |= GlobalKeys::Super;
    return modifiers;
}

// The side buttons as the pointer reports them.
constexpr std::uint32_t kXBackButton = 8;
constexpr std::uint32_t kXForwardButton = 9;
constexpr std::uint8_t kResponseTypeMask = 0x7f;

struct Grab {
    xcb_keycode_t keycode = 0;
    std::uint16_t modifiers = 0;
    int key = 0;
    bool down = false;
};

}

struct GlobalKeys::System final : QAbstractNativeEventFilter {
    GlobalKeys* owner = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    std::uint8_t inputOpcode = 0;
    bool rawEvents = false;
    bool watchingKeys = false;
    bool watchingButtons = false;
    QHash<int, Grab> grabs;
    struct PendingRelease {
        xcb_keycode_t keycode = 0;
        xcb_timestamp_t time = 0;
    };
    std::vector<PendingRelease> pendingReleases;

    explicit System(GlobalKeys* keys)
        : owner(keys)
    {
        connection = xcb::guiConnection();
        if (!connection)
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        symbols = xcb_key_symbols_alloc(connection);
        rawEvents = queryRawEvents();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~System() override
    {
        // After the application object the connection is gone, and the grabs with it.
        QCoreApplication* application = QCoreApplication::instance();
        if (!connection || !application)
            return;
        application->removeNativeEventFilter(this);
        for (auto grab = grabs.cbegin(); grab != grabs.cend(); ++grab)
            ungrabKey(grab.value());
        if (watchingKeys || watchingButtons)
            selectRawEvents(false, false);
        xcb_flush(connection);
        xcb_key_symbols_free(symbols);
    }

    bool queryRawEvents()
    {
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection, &xcb_input_id);
        if (!extension || !extension->present)
            return false;
        inputOpcode = extension->major_opcode;
        const auto request = xcb_input_xi_query_version(connection, 2, 2);
        const xcb::Reply<xcb_input_xi_query_version_reply_t> reply(
            xcb_input_xi_query_version_reply(connection, request, nullptr));
        return reply && reply->major_version >= 2;
    }

    bool selectRawEvents(bool keys, bool buttons)
    {
        if (!rawEvents)
            return false;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{};
        selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        selection.head.mask_len = 1;
        if (keys)
            selection.mask |=
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
        if (buttons)
            selection.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
                              | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
        const auto cookie =
            xcb_input_xi_select_events_checked(connection, root, 1, &selection.head);
        const xcb::Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        return !error;
    }

    std::optional<xcb_keycode_t> keycodeOf(int key) const
    {
        const std::optional<xcb_keysym_t> keysym = keysymOf(key);
        if (!keysym)
            return std::nullopt;
        const xcb::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, *keysym));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
            return std::nullopt;
        return codes.get()[0];
    }

    /// The portable code of a physical key, whatever the lock and shift state: the first of its
    /// keysyms that has one. The keypad's first keysyms are its navigation keys ("KP_Begin" for
    /// 5), its digits come after them.
    int keyOf(xcb_keycode_t keycode) const
    {
        for (int column = 0; column < kKeysymColumns; ++column)
            if (const int key = codeOf(xcb_key_symbols_get_keysym(symbols, keycode, column)))
                return key;
        return 0;
    }

    void ungrabKey(const Grab& grab) const
    {
        for (const std::uint16_t lock : kLockVariants)
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | lock);
    }

    bool grabKey(const Grab& grab) const
    {
        bool taken = true;
        for (const std::uint16_t lock : kLockVariants) {
            const auto cookie =
                xcb_grab_key_checked(connection, false, root, grab.modifiers | lock, grab.keycode,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            const xcb::Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
            taken = taken && !error;
        }
        if (!taken)
            ungrabKey(grab);
        xcb_flush(connection);
        return taken;
    }

    bool isKeyHeld(xcb_keycode_t keycode) const
    {
        const xcb::Reply<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
        return keymap && (keymap->keys[keycode / 8] & (1 << (keycode % 8)));
    }

    int heldModifiers() const
    {
        const xcb::Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
        return pointer ? fromXModifiers(pointer->mask) : 0;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & kResponseTypeMask) {
        case XCB_KEY_PRESS:
            return onKeyPress(*reinterpret_cast<xcb_key_press_event_t*>(event));
        case XCB_KEY_RELEASE:
            return onKeyRelease(*reinterpret_cast<xcb_key_release_event_t*>(event));
        case XCB_GE_GENERIC:
            onGeneric(*reinterpret_cast<xcb_ge_generic_event_t*>(event));
            return false;
        default:
            return false;
        }
    }

    bool onKeyPress(const xcb_key_press_event_t& event)
    {
        const std::uint16_t modifiers = event.state & kXModifiers;
        // The press that the server sends with a repeat's release, at the same time.
        std::erase_if(pendingReleases, [&](const PendingRelease& pending) {
            return pending.keycode == event.detail && pending.time == event.time;
        });
        for (auto grab = grabs.begin(); grab != grabs.end(); ++grab) {
            if (grab->keycode != event.detail || grab->modifiers != modifiers)
                continue;
            const bool repeat = std::exchange(grab->down, true);
            emit owner->grabbedKeyPressed(grab.key(), repeat);
            return true;
        }
        return false;
    }

    bool onKeyRelease(const xcb_key_release_event_t& event)
    {
        const auto held = [&](const Grab& grab) {
            return grab.keycode == event.detail && grab.down;
        };
        if (std::none_of(grabs.cbegin(), grabs.cend(), held))
            return false;
        // Without detectable repeat the server sends a release before every repeated press.
        // The key is still down then, unless the events are read late: so a release only
        // counts once the events read with it hold no press of the same time.
        if (isKeyHeld(event.detail))
            return true;
        pendingReleases.push_back({event.detail, event.time});
        QTimer::singleShot(0, owner, [this] { settleReleases(); });
        return true;
    }

    void settleReleases()
    {
        const std::vector<PendingRelease> settled = std::exchange(pendingReleases, {});
        for (const PendingRelease& pending : settled) {
            const QList<int> ids = grabs.keys();
            for (const int id : ids) {
                auto grab = grabs.find(id);
                if (grab == grabs.end() || grab->keycode != pending.keycode || !grab->down)
                    continue;
                grab->down = false;
                emit owner->grabbedKeyReleased(id, grab->key);
            }
        }
    }

    void onGeneric(const xcb_ge_generic_event_t& event)
    {
        if (!rawEvents || event.extension != inputOpcode)
            return;
        const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
        switch (event.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
            if (watchingKeys)
                if (const int key = keyOf(xcb_keycode_t(raw.detail)))
                    emit owner->keyDown(key, heldModifiers());
            break;
        case XCB_INPUT_RAW_KEY_RELEASE:
            if (watchingKeys)
                if (const int key = keyOf(xcb_keycode_t(raw.detail)))
                    emit owner->keyUp(key);
            break;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            if (!watchingButtons)
                break;
            const int button = raw.detail == kXBackButton      ? BackButton
                               : raw.detail == kXForwardButton ? ForwardButton
                                                               : 0;
            if (!button)
                break;
            if (event.event_type == XCB_INPUT_RAW_BUTTON_PRESS)
                emit owner->sideButtonDown(button);
            else
                emit owner->sideButtonUp(button);
            break;
        }
        default:
            break;
        }
    }
};

GlobalKeys::GlobalKeys(QObject* parent)
    : QObject(parent)
    , m_system(std::make_unique<System>(this))
{
}

GlobalKeys::~GlobalKeys() = default;

bool GlobalKeys::available() const
{
    return m_system->connection != nullptr;
}

bool GlobalKeys::grab(int id, int modifiers, int key)
{
    if (!available())
        return false;
    ungrab(id);
    const std::optional<xcb_keycode_t> keycode = m_system->keycodeOf(key);
    if (!keycode)
        return false;
    const Grab grab{*keycode, toXModifiers(modifiers), key, false};
    if (!m_system->grabKey(grab))
        return false;
    m_system->grabs.insert(id, grab);
    return true;
}

void GlobalKeys::ungrab(int id)
{
    const auto grab = m_system->grabs.constFind(id);
    if (grab == m_system->grabs.cend())
        return;
    m_system->ungrabKey(grab.value());
    xcb_flush(m_system->connection);
    m_system->grabs.erase(grab);
}

bool GlobalKeys::watchKeys(bool watch)
{
    if (!available())
        return false;
    if (!m_system->selectRawEvents(watch, m_system->watchingButtons))
        return false;
    m_system->watchingKeys = watch;
    return true;
}

bool GlobalKeys::watchSideButtons(bool watch)
{
    if (!available())
        return false;
    if (!m_system->selectRawEvents(m_system->watchingKeys, watch))
        return false;
    m_system->watchingButtons = watch;
    return true;
}

bool GlobalKeys::watchingSideButtons() const
{
    return m_system->watchingButtons;
}

}
