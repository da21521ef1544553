#pragma once

#include <QWidget>

/// The framed card of one linking step, laid out at the dialog's panel scale.
class BotStepCard : public QWidget {
    Q_OBJECT
public:
    explicit BotStepCard(QWidget* parent = nullptr);

    /// Not positive is ignored; a change restyles the card and calls `onScaleChanged`.
    void setScale(double scale);
    double scale() const { return m_scale; }

protected:
    virtual void onScaleChanged() {}
    /// The scale to lay out at: 1 when not positive.
    double layoutScale() const { return m_scale > 0 ? m_scale : 1.0; }

private:
    void applyCardStyle();

    double m_scale = 1.0;
};

/// The top of the QR card's hint and of the identity card's status, so that the two align.
int linkStatusTextTop(int width, int height);
