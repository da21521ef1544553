#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace lumiaro {

/// Whether a character's layout (size, zoom, stored place) waits until its content is on show,
/// and for which character: the ball lays out the character it shows, not the one asked for.
/// A wait ends when the content arrives, or after 10 s. GUI thread.
class AgentLayoutDeferral : public QObject {
    Q_OBJECT

public:
    explicit AgentLayoutDeferral(QObject* parent = nullptr);

    /// What the ball shows now, as far as the decision needs it.
    struct Shown {
        bool minimized = false;
        /// The Live2D model is what shows the character.
        bool live2d = false;
        /// The model loaded now; empty before one is.
        QString loadedUrl;
    };

    /// The docked avatar never waits. Where a model shows, a layout waits only while another
    /// model than the one asked for is loaded; otherwise it waits when it is for another
    /// character than the one laid out.
    bool shouldDefer(const Shown& shown, const QString& agentId, const QString& live2dUrl) const;

    bool pending() const { return pending_; }
    /// The character whose layout was applied last.
    const QString& appliedAgent() const { return applied_; }
    void setApplied(const QString& agentId) { applied_ = agentId; }

    /// Holds the layout of `agentId` back; a wait for the same character goes on unchanged.
    void defer(const QString& agentId);
    void cancel();
    /// Ends a wait: the character it was for is the one laid out now. Nothing without a wait.
    std::optional<QString> take();

signals:
    /// The content did not come within 10 s.
    void timedOut();

private:
    bool pending_ = false;
    QString deferred_;
    QString applied_;
    QTimer timer_;
};

}
