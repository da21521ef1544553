#pragma once

#include <QWidget>

/// Which of the dialogs over a host counts as the one open there.
enum class OpenOverRule {
    /// Any dialog of the type, even one closed and not yet deleted: it is shown again.
    Any,
    /// Only one that shows; a closed one on its way out is passed over.
    Visible,
};

/// The dialog of type `Dialog` that is open over `host` by `rule`, the first among the host's
/// own children; nullptr without a host or without one.
template <class Dialog>
Dialog* openOver(const QWidget* host, OpenOverRule rule)
{
    if (!host)
        return nullptr;
    for (Dialog* open : host->findChildren<Dialog*>(Qt::FindDirectChildrenOnly))
        if (rule == OpenOverRule::Any || open->isVisible())
            return open;
    return nullptr;
}
