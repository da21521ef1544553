#pragma once

#include "ui/guide/FeatureGuideOptions.h"

#include <QPointer>
#include <QWidget>

class QSequentialAnimationGroup;

/// Points at one feature: a pulsing spotlight on the anchor and an explanation card beside it,
/// over the anchor's window. Any click or Escape closes it; one guide at a time in the process.
class FeatureGuideOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double glow READ glow WRITE setGlow)
public:
    static constexpr const char* kDefaultSpotlight =
        ":/Lumiaro/resources/feature_guide_spotlight.png";

    /// Null when refused: no anchor, no visible window, or no spotlight picture. Closes the guide
    /// that is open.
    static QPointer<FeatureGuideOverlay> showGuide(FeatureGuideOptions& options);
    /// The guide on screen, if any.
    static FeatureGuideOverlay* current();

    void closeOverlay();

    double glow() const { return m_glow; }
    void setGlow(double glow);

    const FeatureGuideOptions& options() const { return m_options; }
    QRect spotRect() const { return m_spot; }
    QRect repaintRect() const { return m_repaint; }
    QRect cardRect() const { return m_card; }
    /// Rise and fall of one pulse, in milliseconds.
    std::pair<int, int> pulseTimes() const;

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit FeatureGuideOverlay(QWidget* host);

    void normalise();
    void relayout();
    void startPulse();

    FeatureGuideOptions m_options;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_previousFocus;
    QPixmap m_scaledSpot;
    QPixmap m_scaledCard;
    QSize m_spotSize;
    QSize m_cardSize;
    double m_ratio = 0;
    QRect m_spot;
    QRect m_repaint;
    QRect m_card;
    double m_glow = 1;
    QSequentialAnimationGroup* m_pulse = nullptr;
    bool m_closing = false;
};
