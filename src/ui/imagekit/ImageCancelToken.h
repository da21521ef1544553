#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

/// Shares the cancel state of one image request. Cancelling keeps its result from being
/// delivered. Copies share one state; an empty token cancels nothing.
class ImageCancelToken {
public:
    struct State {
        std::atomic_bool cancelled{false};
        /// Set by the loader when the request it was joined to is abandoned.
        std::atomic_bool abandoned{false};
        quint64 requestId = 0;
    };

    ImageCancelToken() = default;
    explicit ImageCancelToken(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    static ImageCancelToken create(quint64 requestId)
    {
        auto state = std::make_shared<State>();
        state->requestId = requestId;
        return ImageCancelToken(std::move(state));
    }

    bool isEmpty() const { return !m_state; }
    void cancel() const
    {
        if (m_state)
            m_state->cancelled = true;
    }
    bool isCancelled() const { return m_state && (m_state->cancelled || m_state->abandoned); }
    quint64 requestId() const { return m_state ? m_state->requestId : 0; }
    const std::shared_ptr<State>& state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};
