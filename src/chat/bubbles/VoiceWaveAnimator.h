#pragma once

#include "chat/model/ChatMessage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace lumiaro {

/// Which voice replies are playing or being fetched, and the widgets that show their tags. While
/// any is, it repaints those widgets every 250 ms; otherwise its timer is stopped. The chat page
/// changes the two sets directly, then calls `updateTimer` and `repaintViews`. Each chat page owns
/// one and hands it to its bubbles' delegate. GUI thread only.
class VoiceWaveAnimator : public QObject {
public:
    static constexpr int kTickMs = 250;

    explicit VoiceWaveAnimator(QObject* parent = nullptr);

    bool isAnimating(qint64 id) const { return animatingIds.contains(id); }
    bool isDownloading(qint64 id) const { return downloadingIds.contains(id); }

    void updateTimer();
    void repaintViews();
    /// Forgets every element and widget and stops.
    void clearAll();
    void registerView(QWidget* view);

    int tick() const { return m_tick; }
    bool isTicking() const { return m_timer.isActive(); }
    int viewCount() const { return int(m_views.size()); }

    QSet<qint64> animatingIds;
    QSet<qint64> downloadingIds;

private:
    void onTick();

    QList<QPointer<QWidget>> m_views;
    QTimer m_timer;
    int m_tick = 0;
};

/// The voice tag of a message in its current state in `waves`: bars that cycle while playing, a
/// spinner while fetching, and the length in seconds. Without `waves` the tag stands still.
void paintVoiceTag(QPainter* painter, const ChatMessage& message, const QRectF& tagRect,
                   double scale, VoiceWaveAnimator* waves);

/// `seconds` below 0 draws no text.
void drawVoiceTag(QPainter* painter, const QRectF& tagRect, double scale, int bars, int seconds,
                  bool downloading, int angle);

/// What the tag of a voice `durationMs` long reads in seconds; -1 for none.
int voiceTagSeconds(int durationMs);

} // namespace lumiaro
