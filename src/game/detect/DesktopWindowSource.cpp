/*
 * Adapts the platform's window events to the signals of DesktopWindowSource, passing on the
 * process id and dropping the first argument.
 */
#include "game/detect/DesktopWindowSource.h"

#include "platform/desktop/OtherWindows.h"

namespace lumiaro::game {
namespace {

/// The desktop's own window list.
class SystemWindowSource final : public DesktopWindowSource {
public:
    explicit SystemWindowSource(std::unique_ptr<platform::windows::WindowEvents> events)
        : m_events(std::move(events))
    {
        using Events = platform::windows::WindowEvents;
        connect(m_events.get(), &Events::windowAdded, this,
                [this](quint64, quint64 process) { emit windowAppeared(process); });
        connect(m_events.get(), &Events::windowActivated, this,
                [this](quint64, quint64 process) { emit windowActivated(process); });
        // With several windows in one process the same id comes once for each, so this signal
        // alone does not mean that the process has no window left.
        connect(m_events.get(), &Events::windowRemoved, this,
                [this](quint64, quint64 process) { emit windowGone(process); });
    }

private:
    std::unique_ptr<platform::windows::WindowEvents> m_events;
};

}

std::unique_ptr<DesktopWindowSource> DesktopWindowSource::forDesktop()
{
    auto events = platform::windows::WindowEvents::create();
    // Checked before construction, because the constructor connects to the events at once.
    if (!events)
        return nullptr;
    return std::make_unique<SystemWindowSource>(std::move(events));
}

}
