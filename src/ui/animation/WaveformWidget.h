#pragma once

#include <QBrush>
#include <QWidget>

#include <functional>
#include <vector>

/// A row of rounded bars that pulse with a level, or breathe gently while idle. It animates only
/// while it is shown.
class WaveformWidget : public QWidget {
    Q_OBJECT
public:
    /// Sizes are real pixels; a theme is shrunk to fit the widget, never enlarged.
    struct ThemeConfig {
        int barCount = 0;
        double barWidth = 0;
        double barSpacing = 0;
        double minHeight = 0;
        double maxHeight = 0;
        /// Gets the bar's height as a fraction of the range. Empty for white.
        std::function<QBrush(double level, const QRectF& bar)> brush;

        QSizeF size() const
        {
            return {(barCount - 1) * barSpacing + barCount * barWidth, maxHeight};
        }
    };

    static ThemeConfig whiteTheme();
    static ThemeConfig orangeTheme();
    static ThemeConfig CallWhiteTheme();

    /// The heights for `peak`: a hill over every seven bars, turned `rotation` bars to the right.
    static std::vector<double> barTargets(const ThemeConfig& theme, double peak, int rotation);

    explicit WaveformWidget(QWidget* parent = nullptr);

    void setTheme(ThemeConfig theme);

    /// Clamped to 0..1. Any level that is not negative also ends idling.
    void setLevel(double level);
    /// Live follows the level; idle breathes gently and forgets the level.
    enum class Mode { Live, Idle };
    void setMode(Mode mode);
    void startLive();
    void resetToIdle();
    bool isIdle() const { return m_idle; }

    QSize sizeHint() const override { return m_theme.size().toSize(); }

signals:
    void animationFrameChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onAnimationTimer();

    ThemeConfig m_theme;
    std::vector<double> m_heights;
    bool m_idle = true;
    double m_idleSeconds = 0;
    double m_level = 0;
};
