#pragma once

#include <QWidget>

class QGraphicsDropShadowEffect;
class QLabel;

/// A line of text with a drop shadow, over a translucent copy of itself. It sizes itself, and
/// follows `setFont`.
class DuotoneTextLabel : public QWidget {
    Q_OBJECT
public:
    explicit DuotoneTextLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setFrontColor(const QColor& color);
    void setBackColor(const QColor& color);

    /// Where the back layer lies, seen from the front one.
    void setLayerOffset(int x, int y);
    void setBackLayerEnabled(bool enabled);

    /// A wider text ends in an ellipsis. 0 for no limit.
    void setMaxTextWidth(int width);
    int textWidth() const { return m_textWidth; }

    /// The front layer's, for the owner to adjust.
    QGraphicsDropShadowEffect* shadow() const { return m_shadow; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    QPoint effectiveOffset() const { return m_backLayerEnabled ? m_offset : QPoint(); }
    void refresh();

    QLabel* m_back;
    QLabel* m_front;
    QGraphicsDropShadowEffect* m_shadow;
    QString m_text;
    QPoint m_offset;
    int m_maxTextWidth = 0;
    int m_textWidth = 0;
    bool m_backLayerEnabled = true;
};
