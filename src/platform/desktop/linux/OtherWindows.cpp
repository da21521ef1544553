/*
 * Answers questions about the windows on an X11 desktop and reports when they appear, vanish or
 * become active, using the properties that the window manager keeps on the root window and on each
 * client. The queries share one connection, opened at first use; without it they give empty
 * answers instead of failing. XcbWindowEvents listens on a second connection, which tells it only
 * that a root property changed. It then runs the same queries again and compares the result with
 * what it remembered to find out what to announce.
 */
#include "platform/desktop/OtherWindows.h"

#include "platform/desktop/linux/Xcb.h"

#include <QSocketNotifier>

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::windows {
namespace {

using xcb::Reply;

/// A connection of our own, so that what we listen to never reaches Qt's windows.
class Connection {
public:
    // The first caller opens the connection, which then stays until the process exits. A failed
    // attempt is not repeated: later calls go on giving null.
    static Connection* shared()
    {
        static Connection connection;
        return connection.m_connection ? &connection : nullptr;
    }

    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(std::string_view name)
    {
        // Held through the lookup as well, so that two threads asking for a new name cannot both
        // call xcb::atom. Whatever it answers is kept, XCB_ATOM_NONE included.
        const std::lock_guard lock(m_mutex);
        const std::string key(name);
        const auto known = m_atoms.find(key);
        if (known != m_atoms.end())
            return known->second;
        return m_atoms[key] = xcb::atom(m_connection, name);
    }

private:
    Connection()
    {
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        // xcb_connect gives an object even when it fails, and that object has to be disconnected
        // too. m_connection stays null then, which is what shared() tests.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // The iterator can only step forward: for screen 1 it moves once. It runs out, with rem at
        // 0, if the display names a screen that the server does not have.
        for (int index = 0; index < screenNumber && screens.rem; ++index)
            xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            return;
        }
        m_connection = connection;
        m_root = screens.data->root;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::mutex m_mutex;
    std::map<std::string, xcb_atom_t> m_atoms;
};

/// A separate connection for the events, so that replies to the queries never interleave.
class EventConnection {
public:
    // The screen number is not asked for, since the root window comes from the shared connection.
    // The constructor cannot report a failure, so ok() has to be asked before use.
    EventConnection()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~EventConnection() { xcb_disconnect(m_connection); }
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    bool ok() const { return !xcb_connection_has_error(m_connection); }

private:
    xcb_connection_t* m_connection;
};

// Reads a property made of 32-bit items, be they atoms, windows or numbers. No connection, an
// unknown property name, a window that is gone and a property of another type all give the same
// empty list, so callers cannot tell them apart.
std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    Connection* connection = Connection::shared();
    if (!connection || property == XCB_ATOM_NONE)
        return {};
    // The request counts in units of four bytes, so this is 4096 values, or 16 KiB; what lies
    // beyond is not read.
    constexpr std::uint32_t kMostValues = 4096;
    const auto cookie =
        xcb_get_property(connection->get(), false, window, property, type, 0, kMostValues);
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection->get(), cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length comes in bytes: 12 bytes are 3 values. They are copied out because the memory
    // belongs to the reply, which is freed on return.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return {values, values + count};
}

std::string bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    Connection* connection = Connection::shared();
    if (!connection || property == XCB_ATOM_NONE)
        return {};
    // Counted in four-byte units here too, although the items are single bytes: at most 4096 bytes
    // of text.
    constexpr std::uint32_t kMostWords = 1024;
    const auto cookie =
        xcb_get_property(connection->get(), false, window, property, type, 0, kMostWords);
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection->get(), cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // Built from the length and not up to the first zero, as className() needs the zeros inside
    // the value.
    return {text, text + xcb_get_property_value_length(reply.get())};
}

xcb_atom_t atom(std::string_view name)
{
    Connection* connection = Connection::shared();
    return connection ? connection->atom(name) : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t rootWindow()
{
    Connection* connection = Connection::shared();
    return connection ? connection->root() : 0;
}

// A window whose state list is missing or cannot be read counts as not having the state.
bool hasState(WindowHandle window, std::string_view state)
{
    const auto states = cardinals(xcb_window_t(window), atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    return std::ranges::find(states, atom(state)) != states.end();
}

class XcbWindowEvents final : public WindowEvents {
public:
    explicit XcbWindowEvents(std::unique_ptr<EventConnection> connection)
        : m_events(std::move(connection))
        , m_notifier(xcb_get_file_descriptor(m_events->get()), QSocketNotifier::Read)
    {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The event mask belongs to this connection alone, so the window manager's own choice of
        // events on the root is untouched. The flush is needed because xcb holds requests back in
        // a buffer.
        xcb_change_window_attributes(m_events->get(), rootWindow(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_events->get());
        m_clientList = atom("_NET_CLIENT_LIST");
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        // Windows that are already open are recorded without a signal; only later differences are
        // announced.
        for (const WindowHandle window : list())
            m_known[window] = processId(window);
        m_active = active();
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    }

private:
    void drain()
    {
        bool listChanged = false;
        bool activeChanged = false;
        // The notifier tells that the socket has data, not how many events there are, so the queue
        // is emptied each time.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_events->get())) {
            // The top bit marks an event that another client sent by request. Masking it off lets
            // both kinds match: 156 & 0x7f is 28, the code of a property change.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                listChanged |= change->atom == m_clientList;
                activeChanged |= change->atom == m_activeWindow;
            }
            // xcb allocates each event with malloc and leaves it to the caller to free.
            std::free(event);
        }
        // One look at the list for a whole burst of changes.
        if (listChanged)
            compareList();
        if (activeChanged)
            tellActive();
    }

    // Compares the list with the remembered one: from {A, B} to {B, C}, A is announced as removed
    // and C as added, while B stays silent.
    void compareList()
    {
        std::map<WindowHandle, quint64> now;
        for (const WindowHandle window : list()) {
            const auto known = m_known.find(window);
            // A process id once learnt is reused, which saves a round trip per window. A 0 is
            // asked for again, since a client may set the property after its window was listed.
            now[window] =
                known != m_known.end() && known->second ? known->second : processId(window);
        }
        // The new list is in place before any signal goes out, so a slot that calls back into this
        // object meets the current state. The old one still supplies the process of a removed
        // window, which can no longer be asked.
        const auto before = std::exchange(m_known, now);
        for (const auto& [window, process] : before) {
            if (!now.contains(window))
                emit windowRemoved(quint64(window), process);
        }
        for (const auto& [window, process] : now) {
            if (!before.contains(window))
                emit windowAdded(quint64(window), process);
        }
    }

    void tellActive()
    {
        const WindowHandle window = active();
        // The server reports every write of the property, even one that leaves the value as it
        // was.
        if (window == m_active)
            return;
        m_active = window;
        // Having no active window is remembered but not announced. Going from A to none and back
        // to A therefore announces A again.
        if (window != WindowHandle::none)
            emit windowActivated(quint64(window), processId(window));
    }

    // Declared before the notifier, which is built from its descriptor; in the reverse order of
    // destruction the notifier goes first and the socket closes after it.
    std::unique_ptr<EventConnection> m_events;
    QSocketNotifier m_notifier;
    xcb_atom_t m_clientList = XCB_ATOM_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    std::map<WindowHandle, quint64> m_known;
    WindowHandle m_active = WindowHandle::none;
};

}

// Gives null unless both connections work, because the constructor of XcbWindowEvents uses them
// without a test.
std::unique_ptr<WindowEvents> WindowEvents::create()
{
    if (!Connection::shared())
        return nullptr;
    auto connection = std::make_unique<EventConnection>();
    if (!connection->ok())
        return nullptr;
    return std::make_unique<XcbWindowEvents>(std::move(connection));
}

std::vector<WindowHandle> list()
{
    std::vector<WindowHandle> windows;
    const xcb_window_t root = rootWindow();
    if (!root)
        return windows;
    for (const std::uint32_t id : cardinals(root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
        windows.push_back(WindowHandle(id));
    return windows;
}

WindowHandle active()
{
    const xcb_window_t root = rootWindow();
    const auto ids = root ? cardinals(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW)
                          : std::vector<std::uint32_t>{};
    return ids.empty() ? WindowHandle::none : WindowHandle(ids.front());
}

// The client states this number itself; 0 means that it did not, and compareList() treats it as
// not yet known.
std::uint64_t processId(WindowHandle window)
{
    const auto ids = cardinals(xcb_window_t(window), atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return ids.empty() ? 0 : ids.front();
}

// Prefers the UTF-8 name and falls back to the older WM_NAME. That one is read only as type
// STRING, so a name stored under another type gives an empty title.
std::string title(WindowHandle window)
{
    std::string name = bytes(xcb_window_t(window), atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    return name.empty() ? bytes(xcb_window_t(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
}

std::string className(WindowHandle window)
{
    // The hint holds the instance name and the class name, each ended by a zero.
    const std::string hint = bytes(xcb_window_t(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // With "term\0Terminal\0" the cut is at 4, the rest is "Terminal\0", and the result is
    // "Terminal". A hint without any zero has no class name to give.
    const auto cut = hint.find('\0');
    if (cut == std::string::npos)
        return {};
    std::string name = hint.substr(cut + 1);
    if (const auto end = name.find('\0'); end != std::string::npos)
        name.resize(end);
    return name;
}

bool isFullScreen(WindowHandle window)
{
    return hasState(window, "_NET_WM_STATE_FULLSCREEN");
}

bool isMinimized(WindowHandle window)
{
    return hasState(window, "_NET_WM_STATE_HIDDEN");
}

// Viewable means that the window and all its ancestors are mapped. A window wholly covered by
// others still counts as shown.
bool isShown(WindowHandle window)
{
    Connection* connection = Connection::shared();
    if (!connection || window == WindowHandle::none)
        return false;
    xcb_connection_t* c = connection->get();
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<Bounds> bounds(WindowHandle window)
{
    Connection* connection = Connection::shared();
    if (!connection || window == WindowHandle::none)
        return std::nullopt;
    xcb_connection_t* c = connection->get();
    const auto id = xcb_window_t(window);
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return std::nullopt;
    // The position in the geometry is relative to the parent, which is often a frame added by the
    // window manager. Translating the window's own corner to the root gives screen coordinates.
    // The window may close between the two requests, so each reply is tested.
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, connection->root(), 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    return Bounds{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

WindowHandle topLevelAt(int x, int y)
{
    const xcb_window_t root = rootWindow();
    if (!root)
        return WindowHandle::none;
    // Bottom first: the last that covers the point is in front.
    const auto stacking = cardinals(root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    for (auto id = stacking.rbegin(); id != stacking.rend(); ++id) {
        const auto window = WindowHandle(*id);
        // Minimized windows stay in the stacking list and may keep their old place, where they
        // would hide the window really seen there.
        if (isMinimized(window))
            continue;
        // A window that closed after the list was read has no bounds and is passed over.
        if (const auto place = bounds(window); place && place->contains(x, y))
            return window;
    }
    return WindowHandle::none;
}

}
