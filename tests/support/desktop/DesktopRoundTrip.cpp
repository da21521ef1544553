#include "support/desktop/DesktopRoundTrip.h"

#include "support/server/Wait.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace {

/// Far beyond what a busy desktop takes: an answer later than this has not come.
constexpr std::chrono::seconds kAnswerPatience{20};

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atomOf(xcb_connection_t* connection, const char* name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, std::uint16_t(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

/// True when the window manager says it answers `request`.
bool windowManagerAnswers(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request)
{
    constexpr std::uint32_t kMostAtoms = 4096;
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, false, root,
                                                atomOf(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM,
                                                0, kMostAtoms),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return false;
    const std::span atoms(static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
                          std::size_t(xcb_get_property_value_length(reply.get())) / 4);
    return std::ranges::find(atoms, request) != atoms.end();
}

/// A question to the window manager whose answer comes back on this program's own connection.
/// The X server sends each client its events in the order it makes them, and the window manager
/// handles its own in order; so when the answer has arrived, so has every event that input sent
/// before the question made for this program, the ones the window manager acts on first as well
/// (a press it hands on to the window, the moves of a window it drags). Without a window manager
/// that answers, the program asks itself, through the server.
class DesktopRoundTrip : public QAbstractNativeEventFilter {
public:
    /// Empty when the program shows no X windows.
    static DesktopRoundTrip* instance()
    {
        static const std::unique_ptr<DesktopRoundTrip> made = make();
        return made.get();
    }

    /// Waits for the answer and hands the program every event that came before it; false when
    /// it never came.
    bool run()
    {
        ++m_asked;
        xcb_client_message_event_t question{};
        question.response_type = XCB_CLIENT_MESSAGE;
        question.format = 32;
        question.window = m_window;
        question.type = m_question;
        if (m_windowManager) {
            xcb_send_event(m_connection, false, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
                               | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&question));
        } else {
            xcb_send_event(m_connection, false, m_window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&question));
        }
        xcb_flush(m_connection);
        // Counted, so that the late answer to a question that timed out answers none after it.
        const bool answered =
            test::waitUntil([this] { return m_answers >= m_asked; }, kAnswerPatience);
        // The events before the answer are read; these deliver them and what they posted.
        QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        return answered;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto kind = event->response_type & ~0x80;
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* changed = static_cast<const xcb_property_notify_event_t*>(message);
            m_answers += changed->window == m_window && changed->atom == m_answer;
        } else if (kind == XCB_CLIENT_MESSAGE) {
            const auto* sent = static_cast<const xcb_client_message_event_t*>(message);
            m_answers += !m_windowManager && sent->window == m_window && sent->type == m_question;
        }
        return false;
    }

private:
    static std::unique_ptr<DesktopRoundTrip> make()
    {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return nullptr;
        return std::unique_ptr<DesktopRoundTrip>(new DesktopRoundTrip(x11->connection()));
    }

    explicit DesktopRoundTrip(xcb_connection_t* connection)
        : m_connection(connection)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , m_window(xcb_generate_id(connection))
        , m_question(atomOf(connection, "_NET_REQUEST_FRAME_EXTENTS"))
        , m_answer(atomOf(connection, "_NET_FRAME_EXTENTS"))
        , m_windowManager(windowManagerAnswers(connection, m_root, m_question))
    {
        // Never mapped: nothing but the window manager's answer ever concerns it.
        const std::uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(m_connection, 0, m_window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          events);
        xcb_flush(m_connection);
        qGuiApp->installNativeEventFilter(this);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_window_t m_window;
    xcb_atom_t m_question;
    xcb_atom_t m_answer;
    bool m_windowManager;
    int m_asked = 0;
    int m_answers = 0;
};

}

namespace desktop {

bool roundTrip()
{
    DesktopRoundTrip* trip = DesktopRoundTrip::instance();
    return !trip || trip->run();
}

void waitForDesktop()
{
    for (const char* what : {"what came before", "the answers to it"}) {
        if (!roundTrip()) {
            ADD_FAILURE() << "the desktop did not bring " << what << " within "
                          << kAnswerPatience.count() << " s";
            return;
        }
    }
}

}
