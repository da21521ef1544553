#pragma once

#include "float/notify/DesktopNotificationData.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QFont;
class QGraphicsOpacityEffect;
class QLabel;
class QParallelAnimationGroup;
class QPropertyAnimation;
class QPushButton;
class QTimer;

/// The program's own notification card: slides in at the bottom right of the screen, shows a
/// picture, up to four lines of text and up to two buttons, and closes by itself after its display
/// time or when the user acts. Reports its showing and clicks under "push_page". Only the notifier
/// makes cards; a card deletes itself once closed. GUI thread.
class DesktopNotification : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSlideInMs = 320;
    static constexpr int kSlideOutMs = 260;
    static constexpr int kMaxTextLines = 4;
    static constexpr double kDefaultScale = 0.6;

    /// A scale of 0 or below is the default scale.
    explicit DesktopNotification(double scale);
    ~DesktopNotification() override;

    void setData(const DesktopNotificationData& data) { data_ = data; }
    const DesktopNotificationData& data() const { return data_; }
    double scale() const { return scale_; }
    /// Shows the card; it closes by itself after `displayMs`, never for 0 or less.
    void present(int displayMs);
    /// Starts closing; acts once.
    void dismiss();
    bool dismissing() const { return dismissing_; }
    QString pageSession() const { return page_session_; }
    /// The text as the card shows it.
    QString shownText() const;

    /// `text`, cut with "…" so that it needs at most `maxLines` lines of `width` pixels in
    /// `font`; line feeds start lines of their own.
    static QString fitText(const QString& text, const QFont& font, int width, int maxLines);

signals:
    /// The slide-out has finished; the card closes right after.
    void dismissed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int s(int design) const;
    QRect finalGeometry() const;
    QRect offscreenGeometry() const;
    void refreshContent();
    void requestImage(const QString& source);
    void layoutText();
    void layoutButtons();
    void startCloseTimer();
    void onButtonClicked(bool confirm);
    void report(const char* what, int element) const;

    QLabel* background_label_;
    QLabel* brand_label_;
    QPushButton* close_button_;
    QLabel* image_label_;
    QLabel* text_label_;
    QPushButton* cancel_button_;
    QPushButton* confirm_button_;
    DesktopNotificationData data_;
    double scale_;
    qint64 image_request_serial_ = 0;
    QString page_session_;
    QGraphicsOpacityEffect* opacity_effect_;
    QPointer<QPropertyAnimation> geometry_animation_;
    QPointer<QPropertyAnimation> opacity_animation_;
    QPointer<QParallelAnimationGroup> animation_group_;
    QPointer<QTimer> close_timer_;
    int display_ms_ = 5000;
    bool dismissing_ = false;
    bool answered_ = false;
};
