#include "ui/window/FirstShownWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

bool isShown(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return window.isExposed() && (type == Qt::Window || type == Qt::Dialog)
           && !window.flags().testFlag(Qt::BypassWindowManagerHint);
}

/// Widgets paint while their window's exposure is handled, so work queued from the exposure runs
/// after that paint went to the screen. A paint event alone proves nothing: a widget may be
/// rendered off the screen long before its window appears.
class FirstShownWatch : public QObject {
public:
    FirstShownWatch(QObject* context, std::function<void()> work)
        : QObject(context)
        , m_work(std::move(work))
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        if (std::ranges::any_of(windows, [](const QWindow* window) { return isShown(*window); }))
            QTimer::singleShot(0, this, [this] { finish(); });
        else
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        // The exposure is handled after this filter: whether it showed the window is known then.
        if (window->isTopLevel())
            QTimer::singleShot(0, this, [this, shown = QPointer<QWindow>(window)] {
                if (shown && isShown(*shown))
                    finish();
            });
        return false;
    }

private:
    void finish()
    {
        if (!m_work)
            return;
        qApp->removeEventFilter(this);
        std::exchange(m_work, {})();
        deleteLater();
    }

    std::function<void()> m_work;
};

}

void runAfterFirstWindowShown(QObject* context, std::function<void()> work)
{
    new FirstShownWatch(context, std::move(work));
}
