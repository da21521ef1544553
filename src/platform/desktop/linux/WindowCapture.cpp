/*
 * Captures the pixels of one X11 window over a connection of its own, at a fixed pace.
 * WindowCapture::start() checks the extensions and the window, has the server keep the window's
 * contents off screen, and hands the connection to an XWindowCapture. Its thread then follows the
 * window's events and calls the frame callback at each interval; read() has the server copy pixels
 * into a SharedImage. Window size, pixmap and image have no lock: they belong to the capture
 * thread until the destructor has joined it.
 */
#include "platform/desktop/WindowCapture.h"

#include "platform/desktop/linux/Xcb.h"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

bool present(xcb_connection_t* connection, xcb_extension_t* extension)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

/// A shared memory segment that the X server writes a window's pixels into.
class SharedImage {
public:
    ~SharedImage() { release(); }

    bool ensure(xcb_connection_t* connection, size_t bytes)
    {
        // The segment is replaced only to grow. After 800 x 600 pixels (1,920,000 bytes) a read of
        // 640 x 480 (1,228,800 bytes) reuses it.
        if (m_connection == connection && bytes <= m_size)
            return true;
        release();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        // Attached before the removal mark is set, since this attachment keeps the segment alive
        // until the server attaches by id. This side only reads; the server gets write access
        // below.
        void* address = shmat(id, nullptr, SHM_RDONLY);
        // Marked for removal at once: the segment goes with the last process that detaches.
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return false;
        m_segment = xcb_generate_id(connection);
        // The check waits for the server's answer. A server that cannot reach this machine's
        // memory, such as a remote one, refuses here, and m_address stays null, so release() has
        // nothing to undo.
        const xcb::Reply<xcb_generic_error_t> error(xcb_request_check(
            connection, xcb_shm_attach_checked(connection, m_segment, std::uint32_t(id), false)));
        if (error) {
            shmdt(address);
            return false;
        }
        m_connection = connection;
        m_address = static_cast<std::uint8_t*>(address);
        m_size = bytes;
        return true;
    }

    xcb_shm_seg_t segment() const { return m_segment; }
    const std::uint8_t* data() const { return m_address; }

private:
    void release()
    {
        // m_address doubles as the sign that the segment is attached on both sides. The detach
        // request needs the connection, so the image must go before xcb_disconnect().
        if (!m_address)
            return;
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
        shmdt(m_address);
        m_address = nullptr;
        m_size = 0;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_shm_seg_t m_segment = 0;
    std::uint8_t* m_address = nullptr;
    size_t m_size = 0;
};

class XWindowCapture final : public WindowCapture, private FrameArrival {
public:
    XWindowCapture(xcb_connection_t* connection, xcb_window_t window, int width, int height,
                   bool mapped, Events events, std::chrono::milliseconds interval)
        : m_connection(connection)
        , m_window(window)
        , m_width(width)
        , m_height(height)
        , m_mapped(mapped)
        , m_events(std::move(events))
        , m_interval(interval)
        , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        m_thread = std::thread([this] { run(); });
    }

    ~XWindowCapture() override
    {
        // The eventfd ends the thread's poll(). After join() nothing else uses the connection, so
        // the pixmap and the segment can be released here, before it closes. The destructor must
        // not run inside a callback, because the capture thread cannot join itself.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
        m_thread.join();
        close(m_wake);
        freePixmap();
        m_image.reset();
        xcb_composite_unredirect_window(m_connection, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_disconnect(m_connection);
    }

private:
    void run()
    {
        // Named, so that its share of the process can be told from the others'.
        pthread_setname_np(pthread_self(), "WindowCapture");
        Clock::time_point next = Clock::now();
        while (true) {
            // Rounded up: a wait cut down to whole milliseconds would end short of the offer,
            // and the thread would turn on a zero wait for the last fraction of each interval.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
            pollfd fds[] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                            {m_wake, POLLIN, 0}};
            poll(fds, 2, int(std::max<std::int64_t>(0, wait.count())));
            if (fds[1].revents)
                return;
            if (!drainEvents())
                return;
            // An event can end the wait early; the loop then waits out the rest of the interval.
            if (Clock::now() < next)
                continue;
            // Offers keep to a fixed grid, and missed ones are skipped rather than made up. With a
            // 33 ms interval and an offer due at 133 but reached at 180, 133 + 33 = 166 is already
            // past, so the next is due at 213.
            next += m_interval;
            if (next < Clock::now())
                next = Clock::now() + m_interval;
            m_timeUs = nowUs();
            if (m_events.frame)
                m_events.frame(*this);
        }
    }

    /// False once the capture has ended.
    bool drainEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The top bit marks events sent by another client: 0x96 & 0x7f gives 22,
            // XCB_CONFIGURE_NOTIFY.
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_DESTROY_NOTIFY) {
                std::free(event);
                if (m_events.closed)
                    m_events.closed();
                return false;
            }
            // The window's storage is made anew each time it is shown: a pixmap named before
            // keeps the picture it had when it left the screen.
            if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
                m_mapped = type == XCB_MAP_NOTIFY;
                freePixmap();
            }
            if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (configure->window == m_window) {
                    m_width = configure->width;
                    m_height = configure->height;
                }
            }
            std::free(event);
        }
        // A null event means either an empty queue or a broken connection, and this check tells
        // them apart.
        if (xcb_connection_has_error(m_connection)) {
            if (m_events.lost)
                m_events.lost();
            return false;
        }
        return true;
    }

    std::int64_t timeUs() const override { return m_timeUs; }
    int contentWidth() const override { return m_width; }
    int contentHeight() const override { return m_height; }

    // Gives the top left part of the window, cropped to the limits and not scaled, or an empty
    // result when no pixels can be had. Must run on the capture thread, as it does from the frame
    // callback, since run() changes the same fields without a lock.
    WindowPixels read(int maxWidth, int maxHeight) override
    {
        // A window off the screen has no storage to name: nothing is asked of the server until it
        // is back.
        if (!m_mapped)
            return {};
        // The window's pixmap is named anew after each change of size: the old one keeps the
        // old contents.
        if (m_pixmapWidth != m_width || m_pixmapHeight != m_height || !m_pixmap)
            namePixmap();
        if (!m_pixmap)
            return {};
        const int width = std::min(maxWidth, m_pixmapWidth);
        const int height = std::min(maxHeight, m_pixmapHeight);
        if (width <= 0 || height <= 0)
            return {};
        const size_t bytes = size_t(width) * size_t(height) * 4;
        if (!m_image)
            m_image = std::make_unique<SharedImage>();
        if (!m_image->ensure(m_connection, bytes))
            return {};
        const xcb::Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            m_connection,
            xcb_shm_get_image(m_connection, m_pixmap, 0, 0, std::uint16_t(width),
                              std::uint16_t(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              m_image->segment(), 0),
            nullptr));
        // 800 x 600 pixels at four bytes need 1,920,000 bytes. A window with two bytes per pixel
        // yields 960,000 and is turned down here. Dropping the pixmap makes the next read() name
        // it again.
        if (!reply || reply->size < bytes) {
            freePixmap();
            return {};
        }
        // The pixels lie in the shared segment, which the next read() overwrites.
        return {{m_image->data(), bytes}, width, height, width * 4};
    }

    void namePixmap()
    {
        freePixmap();
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        const xcb::Reply<xcb_generic_error_t> error(xcb_request_check(
            m_connection,
            xcb_composite_name_window_pixmap_checked(m_connection, m_window, pixmap)));
        if (error)
            return;
        // The size comes from the pixmap itself: the window may have changed since the last event
        // handled, and the server refuses a copy that reaches beyond the pixmap's edge.
        const xcb::Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, pixmap), nullptr));
        if (!geometry) {
            xcb_free_pixmap(m_connection, pixmap);
            return;
        }
        m_pixmap = pixmap;
        m_pixmapWidth = geometry->width;
        m_pixmapHeight = geometry->height;
    }

    void freePixmap()
    {
        if (m_pixmap)
            xcb_free_pixmap(m_connection, m_pixmap);
        m_pixmap = 0;
        m_pixmapWidth = m_pixmapHeight = 0;
    }

    xcb_connection_t* const m_connection;
    const xcb_window_t m_window;
    int m_width;
    int m_height;
    bool m_mapped;
    const Events m_events;
    const std::chrono::milliseconds m_interval;
    const int m_wake;
    std::int64_t m_timeUs = 0;
    xcb_pixmap_t m_pixmap = 0;
    int m_pixmapWidth = 0;
    int m_pixmapHeight = 0;
    std::unique_ptr<SharedImage> m_image;
    std::thread m_thread;
};

}

std::unique_ptr<WindowCapture> WindowCapture::start(WindowHandle handle, Events events,
                                                    std::chrono::milliseconds interval,
                                                    Start& result)
{
    result = Start::sessionFailed;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, so each failure below disconnects it. On
    // success the XWindowCapture takes it over.
    auto fail = [&](Start why) {
        xcb_disconnect(connection);
        result = why;
        return nullptr;
    };
    if (xcb_connection_has_error(connection))
        return fail(Start::unsupported);
    // Checked before a request of either extension is sent: xcb shuts the connection down when the
    // server lacks the extension used.
    if (!present(connection, &xcb_composite_id) || !present(connection, &xcb_shm_id))
        return fail(Start::unsupported);
    const auto window = xcb_window_t(handle);
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (window == XCB_WINDOW_NONE || !geometry)
        return fail(Start::invalidWindow);
    xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4),
                                      nullptr);
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // From here on, destroy, map, unmap and size events of this window arrive on the connection
    // for drainEvents().
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    // A window must be redirected to have a pixmap that can be named. In automatic mode the server
    // goes on painting the window to the screen itself.
    const xcb::Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_composite_redirect_window_checked(
                                          connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (error)
        return fail(Start::sessionFailed);
    // Asked after the window's changes are followed, so that none between is missed.
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes)
        return fail(Start::invalidWindow);
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    result = Start::ok;
    return std::make_unique<XWindowCapture>(connection, window, geometry->width, geometry->height,
                                            mapped, std::move(events), interval);
}

}
