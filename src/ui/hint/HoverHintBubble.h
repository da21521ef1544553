#pragma once

#include "ui/paint/TailedBubble.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class HoverHintBubbleLabel;

/// Styled tool tips for any number of widgets, shown in one bubble that follows its target.
class HoverHintBubble : public QObject {
    Q_OBJECT
public:
    /// Sets both the tail and the horizontal place: `TopLeft` and `TopRight` line up those edges
    /// with the target's, `BottomLeft` puts the tail over its middle, and the others centre.
    using Alignment = TailPosition;

    explicit HoverHintBubble(QObject* parent = nullptr);
    ~HoverHintBubble() override;

    /// Shows the hint whenever the pointer is over `target`, until that is destroyed.
    void attach(QWidget* target, const QString& text, const QString& title = {}, bool below = false,
                Alignment alignment = Alignment::BottomCenter);

    // These do nothing for a widget that is not attached.
    void setHintText(QWidget* target, const QString& text, const QString& title = {});
    /// A bubble that is up gets the new tail, but stays in place until `refresh`.
    void setAlignment(QWidget* target, Alignment alignment);
    void setHorizontalOffset(QWidget* target, int offset);
    void showFor(QWidget* target);
    void hideIfShowingFor(const QWidget* target);

    /// In real pixels; longer texts wrap. 0 for no limit.
    void setMaxWidth(int width);
    int maxWidth() const { return m_maxWidth; }

    /// Places the bubble again, or hides it when its target is no longer visible.
    void refresh();

    /// Null while the bubble is hidden.
    QWidget* currentTarget() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString title;
        QString text;
        bool below = false;
        Alignment alignment = Alignment::BottomCenter;
        int horizontalOffset = 0;
    };

    Entry* entryFor(const QObject* target);
    QPoint positionFor(const QWidget& target, const Entry& entry) const;
    void hideBubble();
    void forget(QObject* target);
    void onTargetEvent(QWidget* target, QEvent::Type type);
    void onHostEvent(QEvent::Type type);

    std::unique_ptr<HoverHintBubbleLabel> m_bubble;
    int m_maxWidth = 0;
    QHash<const QObject*, Entry> m_entries;
    QPointer<QWidget> m_target;
    /// The current target's window.
    QPointer<QWidget> m_host;
    /// Makes one placement of a burst of moves and resizes.
    QTimer m_refreshTimer{this};
};
