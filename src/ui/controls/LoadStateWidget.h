#pragma once

#include <QPixmap>
#include <QWidget>

/// Stands in for remote content: a line while it loads, and a retry button when that has failed.
class LoadStateWidget : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Hidden };

    explicit LoadStateWidget(QWidget* parent = nullptr);
    /// An invalid colour means white.
    LoadStateWidget(QString loadingText, QString failedText, const QColor& textColor,
                    QWidget* parent = nullptr);

    State state() const { return m_state; }
    /// Shows or hides the widget to match.
    void setState(State state);
    void setLoadingText(const QString& text);

    QSize sizeHint() const override;

signals:
    void retryClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFont textFont(double scale) const;
    void updateMetrics();

    QString m_loadingText;
    QString m_failedText;
    QColor m_textColor;
    State m_state = State::Loading;
    QPixmap m_retryIcon;
    QPixmap m_retryHoverIcon;
    /// For the scale and ratio they were made for, which the text is drawn at too.
    QPixmap m_scaledRetryIcon;
    QPixmap m_scaledRetryHoverIcon;
    double m_lastScale = -1;
    double m_lastRatio = -1;
    bool m_hovered = false;
};
