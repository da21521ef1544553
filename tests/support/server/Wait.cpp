#include "support/server/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace test {
namespace {

constexpr std::chrono::milliseconds kSlice{5};

}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    const QDeadlineTimer deadline(patience);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(kSlice.count()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1); // Between two looks at the condition, the other threads run.
    }
    return true;
}

void runEventsFor(std::chrono::milliseconds time)
{
    const QDeadlineTimer deadline(time);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(kSlice.count()));
        QThread::msleep(1); // Between two turns of the loop, the other threads run.
    }
}

}
