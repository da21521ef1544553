#include "platform/AudioDevices.h"

#include "platform/linux/AudioDevicesPulse.h"

#include <utility>

namespace platform {

namespace {

constexpr const char* kClientName = "Lumiaro devices";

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

struct DefaultOutputWatch::Impl {
    std::unique_ptr<pulse::Session> session;
    Changed changed;
    std::string current;
    bool known = false;
    /// Set with the loop locked; from then on no callback touches this. An answer asked for
    /// before may still arrive while the session ends.
    bool ended = false;

    /// The session stays reachable until it has ended: a callback that runs while it ends still
    /// finds it, and none runs after.
    ~Impl()
    {
        if (!session)
            return;
        {
            pulse::Locked locked(*session);
            pa_context_set_subscribe_callback(session->context(), nullptr, nullptr);
            ended = true;
        }
        session.reset();
    }

    static void onServerInfo(pa_context*, const pa_server_info* info, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (impl->ended)
            return;
        const std::string id = info && info->default_sink_name ? info->default_sink_name : "";
        if (impl->known && id != impl->current && impl->changed)
            impl->changed(id);
        impl->current = id;
        impl->known = true;
        impl->session->wake();
    }

    static void onEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t,
                        void* self)
    {
        if (static_cast<Impl*>(self)->ended
            || (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
            return;
        if (pa_operation* operation = pa_context_get_server_info(context, &onServerInfo, self))
            pa_operation_unref(operation);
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
    impl->changed = std::move(changed);
    impl->session = pulse::Session::connect(kClientName, error);
    if (!impl->session)
        return nullptr;
    {
        pulse::Locked locked(*impl->session);
        pa_context* context = impl->session->context();
        pa_context_set_subscribe_callback(context, &Impl::onEvent, impl.get());
        const bool ok = impl->session->await(
                            pa_context_get_server_info(context, &Impl::onServerInfo, impl.get()))
                        && impl->session->await(pa_context_subscribe(
                            context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
        if (!ok) {
            if (error)
                *error = "cannot watch the default output: " + impl->session->lastError();
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            return nullptr;
        }
    }
    return std::unique_ptr<DefaultOutputWatch>(new DefaultOutputWatch(std::move(impl)));
}

}
