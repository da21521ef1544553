#pragma once

#include "audio/devices/AudioDeviceWatcher.h"
#include "support/server/Wait.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace chat_input_test {

/// A window as wide as the design, so that design pixels are real pixels, placed at the top left
/// of the private desktop's 1920 × 1080 screen.
inline std::unique_ptr<QWidget> designWindow(QSize size = {1920, 1080})
{
    auto window = std::make_unique<QWidget>();
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setGeometry(QRect(QPoint(0, 0), size));
    return window;
}

inline bool showAndWait(QWidget& window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // The window manager places and activates the window after it is exposed, in its own time.
    return test::waitUntil([&] { return window.isActiveWindow(); });
}

inline QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// Waits for the device watcher's first view of the desktop's microphone.
inline bool microphoneReady()
{
    return test::waitUntil([] { return AudioDeviceWatcher::instance()->hasUsableInputDevice(); },
                           std::chrono::seconds(15));
}

/// Makes the default input a loopback of the speakers, which is no microphone, and waits until
/// the watcher has seen it.
inline bool removeMicrophone()
{
    pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
           QStringLiteral("master=speakers.monitor"), QStringLiteral("source_name=speaker_mix"),
           QStringLiteral("source_properties=device.description=Loopback")});
    pactl({QStringLiteral("set-default-source"), QStringLiteral("speaker_mix")});
    return test::waitUntil([] { return !AudioDeviceWatcher::instance()->hasUsableInputDevice(); },
                           std::chrono::seconds(15));
}

}
