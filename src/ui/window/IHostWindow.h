#pragma once

#include <QObject>

#include <string>

class QWidget;

/// The one top-level window that hosts the program's pages, as the pages see it: they ask it for
/// the analytics session they report under.
class IHostWindow {
public:
    virtual ~IHostWindow() = default;

    /// The analytics session of `pageId` while it is open, else that of the page in view.
    virtual std::string pageSessionId(int pageId) const = 0;
    /// Reports `overlay` as a page of its own while it is shown over the pages.
    virtual void trackOverlay(QWidget* overlay) = 0;

    /// The host window that `widget` is shown in, itself included; null outside one.
    static const IHostWindow* of(const QWidget* widget);
    /// The session of `pageId` in the host window that `widget` is shown in; empty outside one.
    static std::string pageSessionIn(const QWidget* widget, int pageId);
    /// `trackOverlay` of the host window that `overlay` is shown in, if any.
    static void trackOverlayIn(QWidget* overlay);
};

Q_DECLARE_INTERFACE(IHostWindow, "com.corvane.vel.lumiaro.IHostWindow")
