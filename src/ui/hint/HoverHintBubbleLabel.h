#pragma once

#include "ui/paint/TailedBubble.h"

#include <QWidget>

/// The window of a `HoverHintBubble`: a dark speech bubble that is as large as its texts.
class HoverHintBubbleLabel : public QWidget {
    Q_OBJECT
public:
    HoverHintBubbleLabel();

    void setContent(const QString& title, const QString& text, double scale);
    void setTail(TailPosition tail);

    /// In real pixels; 0 for no limit.
    void setMaxWidth(int width);

    /// From the left edge to the tip of a tail at the left end.
    int leftTailTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont textFont() const;
    int wrapWidth() const;
    QSize measure(const QString& text, const QFont& font) const;
    void updateLayout();

    QString m_title;
    QString m_text;
    double m_scale;
    TailPosition m_tail = TailPosition::TopLeft;
    int m_maxWidth = 0;
};
