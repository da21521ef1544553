// A stand-in for a game: started under a Windows path as its first argument, as a Windows game
// runs under a compatibility layer, with a window of a given title and class. It reads commands
// from its input, one to a line: "fullscreen", "windowed", "close-window", "open-window", and
// ends at the end of its input or on a signal. With "--detach" it leaves the process that started
// it at once, as a game started by another program, and first prints "pid N", its new number.

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

namespace {

struct Options {
    std::string title = "Fake Game";
    std::string className = "FakeGame";
    bool fullScreen = false;
    bool window = true;
    bool detach = false;
};

// The scan begins at 1, since argument 0 is the path the process was started under. An option with
// a value takes the next argument through `++index`. As the last argument, with nothing after it,
// it matches no branch and is passed over like an unknown word. Of a repeated option the last one
// counts.
Options readOptions(int argc, char** argv)
{
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--title" && index + 1 < argc)
            options.title = argv[++index];
        else if (argument == "--class" && index + 1 < argc)
            options.className = argv[++index];
        else if (argument == "--fullscreen")
            options.fullScreen = true;
        else if (argument == "--no-window")
            options.window = false;
        else if (argument == "--detach")
            options.detach = true;
    }
    return options;
}

// Asks the X server for the number of a name and waits for the answer, so each call costs a round
// trip. The `false` lets the server create a name it does not know yet. A failed request gives
// `XCB_ATOM_NONE`. The reply belongs to the caller, and `free` accepts a null one.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    const auto cookie = xcb_intern_atom(connection, false, name.size(), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Keeps a reference to the options, which must outlive it, and does not own the connection. `main`
// builds one even without a window, with null pointers, and then must call none of its methods.
class Window {
public:
    Window(xcb_connection_t* connection, xcb_screen_t* screen, const Options& options)
        : m_connection(connection)
        , m_screen(screen)
        , m_options(options)
    {
    }

    void open()
    {
        if (m_window)
            return;
        // A window opened again after `close` gets a new id, and all its properties have to be set
        // anew.
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {m_screen->black_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0, 640,
                          360, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        const std::string& title = m_options.title;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, title.size(), title.data());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window,
                            atom(m_connection, "_NET_WM_NAME"), atom(m_connection, "UTF8_STRING"),
                            8, title.size(), title.data());
        // WM_CLASS holds two strings, instance and class, each ended by a zero byte. Both are the
        // same here: "FakeGame" gives 9 + 9 = 18 bytes. The size comes from `hint.size()`, because
        // the zeros are part of the value.
        std::string hint = m_options.className;
        hint.push_back('\0');
        hint += m_options.className;
        hint.push_back('\0');
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, hint.size(), hint.data());
        // Read when the window opens, which is after any fork in `main`, so it is the number of
        // the process that goes on as the game.
        const std::uint32_t pid = std::uint32_t(::getpid());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window,
                            atom(m_connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        // Before it is mapped, a window states its wish by setting the property itself; the window
        // manager reads it at mapping. The wish comes from the start options, so a window opened
        // again does not remember a later `setFullScreen`.
        if (m_options.fullScreen) {
            const xcb_atom_t state = atom(m_connection, "_NET_WM_STATE_FULLSCREEN");
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window,
                                atom(m_connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &state);
        }
        xcb_map_window(m_connection, m_window);
        // Requests wait in the connection's buffer. `main` goes on to block on its input, so
        // without the flush the window might not appear.
        xcb_flush(m_connection);
    }

    void close()
    {
        if (!m_window)
            return;
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        m_window = 0;
    }

    /// Asks the window manager, as a mapped window must.
    void setFullScreen(bool on)
    {
        if (!m_window)
            return;
        constexpr std::uint32_t kRemove = 0;
        constexpr std::uint32_t kAdd = 1;
        // Zeroed first, so that `data32[2]`, a second state to change, stays empty.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = atom(m_connection, "_NET_WM_STATE");
        message.data.data32[0] = on ? kAdd : kRemove;
        message.data.data32[1] = atom(m_connection, "_NET_WM_STATE_FULLSCREEN");
        // Marks the request as coming from an ordinary application.
        message.data.data32[3] = 1;
        // Sent to the root window with both substructure masks, which is how it reaches the window
        // manager rather than this window.
        xcb_send_event(m_connection, false, m_screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
    const Options& m_options;
    xcb_window_t m_window = 0;
};

}

int main(int argc, char** argv)
{
    const Options options = readOptions(argc, argv);
    if (options.detach) {
        // The first process ends; the second, an orphan now, is the game.
        if (const pid_t child = ::fork(); child != 0)
            return child > 0 ? 0 : 2;
        std::cout << "pid " << ::getpid() << std::endl;
    }
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    if (options.window) {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return 2;
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    Window window(connection, screen, options);
    if (options.window)
        window.open();
    // `endl` flushes, which a reader at the other end of a pipe depends on. With "--detach" this
    // is the second line, after "pid N".
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        // Without a window, commands are read and dropped with no "done"; the loop then only keeps
        // the process alive until its input ends.
        if (!options.window)
            continue;
        if (line == "fullscreen")
            window.setFullScreen(true);
        else if (line == "windowed")
            window.setFullScreen(false);
        else if (line == "close-window")
            window.close();
        else if (line == "open-window")
            window.open();
        // Printed for an unknown command too. It means that the requests were sent; the window
        // manager may act on them a little later.
        std::cout << "done " << line << std::endl;
    }
    if (connection)
        xcb_disconnect(connection);
    return 0;
}
