#include "platform/AudioDevices.h"

#include "platform/linux/AudioDevicesPulse.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {

constexpr const char* kClientName = "Lumiaro devices";
/// How long the watch waits between attempts to reach a sound server that has gone.
constexpr auto kReconnectPause = std::chrono::seconds(1);

void collectSink(pa_context*, const pa_sink_info* info, int eol, void* out)
{
    if (eol == 0 && info && info->name)
        static_cast<std::vector<AudioEndpoint>*>(out)->push_back(
            {info->name, info->description ? info->description : ""});
}

}

std::vector<AudioEndpoint> activeAudioOutputs(std::string* error)
{
    const auto session = pulse::Session::connect(kClientName, error);
    if (!session)
        return {};
    std::vector<AudioEndpoint> outputs;
    pulse::Locked locked(*session);
    if (!session->await(
            pa_context_get_sink_info_list(session->context(), &collectSink, &outputs))) {
        if (error)
            *error = "cannot list the outputs: " + session->lastError();
        return {};
    }
    return outputs;
}

std::string findAudioOutput(const std::string& keyword, std::string* error)
{
    for (const AudioEndpoint& output : activeAudioOutputs(error)) {
        if (output.description.find(keyword) != std::string::npos)
            return output.id;
    }
    return {};
}

namespace {

/// One connection of the watch to the sound server. Its callbacks run on its loop thread.
struct WatchLink {
    struct Owner {
        DefaultOutputWatch::Changed changed;
        /// Touched by one link at a time: a link ends before the next one connects.
        std::string current;
        bool known = false;
        /// Runs on the link's loop thread when the server goes.
        std::function<void()> lost;
    };

    Owner* owner = nullptr;
    std::unique_ptr<pulse::Session> session;
    /// Set with the loop locked; from then on no callback touches this. An answer asked for
    /// before may still arrive while the session ends.
    bool ended = false;

    /// The session stays reachable until it has ended: a callback that runs while it ends still
    /// finds it, and none runs after.
    ~WatchLink()
    {
        if (!session)
            return;
        {
            pulse::Locked locked(*session);
            pa_context_set_subscribe_callback(session->context(), nullptr, nullptr);
            session->setLost({});
            ended = true;
        }
        session.reset();
    }

    /// Connected and subscribed, with the default output asked for once; empty, with `error`
    /// set, otherwise.
    static std::unique_ptr<WatchLink> open(Owner* owner, std::string* error)
    {
        auto link = std::make_unique<WatchLink>();
        link->owner = owner;
        link->session = pulse::Session::connect(kClientName, error);
        if (!link->session)
            return nullptr;
        pulse::Locked locked(*link->session);
        pa_context* context = link->session->context();
        link->session->setLost([raw = link.get()] {
            if (!raw->ended && raw->owner->lost)
                raw->owner->lost();
        });
        pa_context_set_subscribe_callback(context, &WatchLink::onEvent, link.get());
        const bool ok =
            link->session->await(
                pa_context_get_server_info(context, &WatchLink::onServerInfo, link.get()))
            && link->session->await(
                pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
        if (!ok) {
            if (error)
                *error = "cannot watch the default output: " + link->session->lastError();
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            return nullptr;
        }
        return link;
    }

    static void onServerInfo(pa_context*, const pa_server_info* info, void* self)
    {
        auto* link = static_cast<WatchLink*>(self);
        if (link->ended)
            return;
        Owner& owner = *link->owner;
        const std::string id = info && info->default_sink_name ? info->default_sink_name : "";
        if (owner.known && id != owner.current && owner.changed)
            owner.changed(id);
        owner.current = id;
        owner.known = true;
        link->session->wake();
    }

    static void onEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t,
                        void* self)
    {
        if (static_cast<WatchLink*>(self)->ended
            || (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
            return;
        if (pa_operation* operation =
                pa_context_get_server_info(context, &WatchLink::onServerInfo, self))
            pa_operation_unref(operation);
    }
};

}

/// When the server goes (it crashed, or was restarted), a thread of the watch connects again,
/// once per pause until the server answers, and tells of a default that differs from the last.
struct DefaultOutputWatch::Impl {
    WatchLink::Owner owner;
    std::unique_ptr<WatchLink> link;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool lost = false;
    bool ending = false;
    std::thread reconnector;

    ~Impl()
    {
        {
            std::lock_guard guard(mutex);
            ending = true;
        }
        wakeUp.notify_all();
        if (reconnector.joinable())
            reconnector.join();
        link.reset();
    }

    /// Before the first link opens, so that a loss from then on is noticed.
    void followLosses()
    {
        owner.lost = [this] {
            {
                std::lock_guard guard(mutex);
                lost = true;
            }
            wakeUp.notify_all();
        };
    }

    void reconnect()
    {
        std::unique_lock guard(mutex);
        for (;;) {
            wakeUp.wait(guard, [this] { return lost || ending; });
            if (ending)
                return;
            lost = false;
            guard.unlock();
            link.reset();
            guard.lock();
            while (!ending) {
                // A link that failed while it opened may have told of its loss; only the
                // one that opens counts.
                lost = false;
                guard.unlock();
                auto again = WatchLink::open(&owner, nullptr);
                guard.lock();
                if (again) {
                    link = std::move(again);
                    break;
                }
                wakeUp.wait_for(guard, kReconnectPause, [this] { return ending; });
            }
        }
    }
};

DefaultOutputWatch::DefaultOutputWatch(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

DefaultOutputWatch::~DefaultOutputWatch() = default;

std::unique_ptr<DefaultOutputWatch> DefaultOutputWatch::start(Changed changed, std::string* error)
{
    auto impl = std::make_unique<Impl>();
    impl->owner.changed = std::move(changed);
    impl->followLosses();
    impl->link = WatchLink::open(&impl->owner, error);
    if (!impl->link)
        return nullptr;
    impl->reconnector = std::thread([raw = impl.get()] { raw->reconnect(); });
    return std::unique_ptr<DefaultOutputWatch>(new DefaultOutputWatch(std::move(impl)));
}

}
