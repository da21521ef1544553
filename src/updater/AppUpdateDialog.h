#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QPixmap>
#include <QPointer>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

/// The updater's card over the host window's content: the download's progress, a landed update
/// waiting for a restart, or the notice that the program is up to date. A host has one at most;
/// showing it again reuses it. Exposures and clicks are reported on the page app_update.
class AppUpdateDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Mode : qint32 { Downloading = 0, Ready = 1, UpToDate = 2 };
    using Callback = std::function<void()>;
    /// The page session of app_update, for the reports.
    using PageSession = std::function<std::string()>;

    /// Null, with nothing shown, without a host. `channel` is 1 for automatic checks, 2 for
    /// manual ones.
    static AppUpdateDialog* show(QWidget* host, Mode mode, bool cancelable, const QString& version,
                                 Callback onConfirm, Callback onCancel, int channel,
                                 bool closeOnOutsideClickWhileDownloading);
    static AppUpdateDialog* showUpToDate(QWidget* host, Callback onConfirm);
    /// The dialog over `host` that a show reuses: one on its way to deletion is passed over.
    static AppUpdateDialog* find(QWidget* host);

    static void setPageSessionSource(PageSession source);

    /// Repaints only the progress when it changes while downloading.
    void setProgressPercent(int percent);

    Mode mode() const { return m_mode; }
    bool cancelable() const { return m_cancelable; }
    int progressPercent() const { return m_progress; }

    /// Hides the dialog and deletes it on the next turn of the event loop.
    void discard();

protected:
    bool closesOnOutsideClick(QMouseEvent* event) const override;
    void onOutsideClick() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Metrics;

    explicit AppUpdateDialog(QWidget* host);

    Metrics layoutMetrics() const;
    void relayout();
    void paintProgressBar(QPainter& painter, const QRectF& bar, int percent) const;
    void paintProgressText(QPainter& painter, const Metrics& metrics, int percent) const;
    void updateBackground(const QSize& card);
    void setButtonImage(QPushButton* button, bool hovered);
    void onConfirmClicked();
    void onCancelClicked();

    QWidget* m_panel;
    QLabel* m_avatarLabel;
    QWidget* m_titleRow;
    QLabel* m_titleLabel;
    QLabel* m_versionLabel;
    QLabel* m_subtitleLabel;
    QWidget* m_buttonRow;
    QPushButton* m_cancelButton;
    QLabel* m_cancelLabel;
    QPushButton* m_confirmButton;
    QLabel* m_confirmLabel;
    Mode m_mode = Mode::Ready;
    qint32 m_cancelable = 0;
    bool m_closeOnOutsideClickWhileDownloading = false;
    // Set once the dialog is to be deleted: showing it again would show what is about to vanish.
    bool m_goingAway = false;
    qint32 m_progress = 0;
    QPixmap m_background;
    QSize m_backgroundSize{-1, -1};
    double m_backgroundRatio = -1.0;
    Callback m_onConfirm;
    Callback m_onCancel;
};

/// The version as the dialog shows it: no more than three parts, a leading "v" or "V" kept.
QString formatDisplayVersion(const QString& text);
