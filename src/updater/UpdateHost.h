#pragma once

#include <QObject>

#include <functional>
#include <string>

class QWidget;

/// What the updater needs of the windows, the play session and the single-instance lock. The
/// application implements it over the window manager, the chat page and the play status.
class UpdateHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The chat page, while one exists: updates are offered only there.
    virtual QWidget* chatPage() const = 0;
    /// The content area of the host window, which the update dialog covers; null without one.
    virtual QWidget* dialogHost() const = 0;
    /// The chat page's tip bar: `later` runs on its later button, `install` on its install button.
    virtual void showUpdateTip(std::function<void()> later, std::function<void()> install) = 0;
    virtual void hideUpdateTip() = 0;
    /// Whether a buddy-play session runs.
    virtual bool isPlaying() const = 0;
    /// The page session of app_update, for the dialog's reports.
    virtual std::string updatePageSession() const = 0;
    /// Frees the single-instance lock for the process that is about to start, and takes it back
    /// when that start failed.
    virtual void releaseSingleInstance() = 0;
    virtual void acquireSingleInstance() = 0;

signals:
    void chatPageCreated();
    void playingChanged(bool playing);
};
