/*
 * Climbs from a widget through its parents to the nearest one that implements the host interface,
 * so that callers need no pointer to the host. Without a host the calls yield null, an empty
 * session or no effect.
 */
#include "ui/window/IHostWindow.h"

#include <QWidget>

const IHostWindow* IHostWindow::of(const QWidget* widget)
{
    for (const QWidget* ancestor = widget; ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* host = qobject_cast<const IHostWindow*>(ancestor))
            return host;
    }
    return nullptr;
}

std::string IHostWindow::pageSessionIn(const QWidget* widget, int pageId)
{
    const IHostWindow* host = of(widget);
    return host ? host->pageSessionId(pageId) : std::string();
}

// Repeats the climb because `of` returns a const host, and `trackOverlay` is not const.
void IHostWindow::trackOverlayIn(QWidget* overlay)
{
    for (QWidget* ancestor = overlay; ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* host = qobject_cast<IHostWindow*>(ancestor)) {
            host->trackOverlay(overlay);
            return;
        }
    }
}
