#pragma once

#include "ui/window/IHostWindow.h"

#include <QWidget>

#include <string>

/// A host window whose every page reports under a session named for it.
class SessionHost : public QWidget, public IHostWindow {
    Q_OBJECT
    Q_INTERFACES(IHostWindow)

public:
    static std::string sessionOf(int pageId) { return "session-" + std::to_string(pageId); }

    std::string pageSessionId(int pageId) const override { return sessionOf(pageId); }
    void trackOverlay(QWidget*) override {}
};
