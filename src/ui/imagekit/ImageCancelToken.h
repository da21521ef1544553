#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

/// Shares the cancel state of one image request. Cancelling keeps its result from being
/// delivered. Copies share one state; an empty token cancels nothing.
class ImageCancelToken {
public:
    struct OperationState {
        std::atomic_bool cancelled{false};
        /// The callback has run or has been suppressed, or the request was cancelled.
        std::atomic_bool finished{false};
        quint64 id = 0;
    };

    ImageCancelToken() = default;
    explicit ImageCancelToken(std::shared_ptr<OperationState> state)
        : m_state(std::move(state))
    {
    }

    static ImageCancelToken create(quint64 requestId)
    {
        auto state = std::make_shared<OperationState>();
        state->id = requestId;
        return ImageCancelToken(std::move(state));
    }

    bool isEmpty() const { return !m_state; }
    void cancel() const
    {
        if (m_state) {
            m_state->cancelled = true;
            m_state->finished = true;
        }
    }
    bool isCancelled() const { return m_state && m_state->cancelled; }
    bool isFinished() const { return m_state && m_state->finished; }
    /// What the log lines call "id"; 0 for an empty token.
    quint64 requestId() const { return m_state ? m_state->id : 0; }
    const std::shared_ptr<OperationState>& state() const { return m_state; }

private:
    std::shared_ptr<OperationState> m_state;
};
