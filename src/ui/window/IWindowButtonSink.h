#pragma once

#include <QObject>

/// A page that takes over its window's caption buttons. Each handler answers true when it has
/// dealt with the click, and the window then does nothing more.
class IWindowButtonSink {
public:
    virtual ~IWindowButtonSink() = default;

    virtual bool handleCloseButton() = 0;
    virtual bool handleMinimizeButton() = 0;
    virtual bool handleMaximizeButton() = 0;
};

Q_DECLARE_INTERFACE(IWindowButtonSink, "com.corvane.vel.lumiaro.IWindowButtonSink")
