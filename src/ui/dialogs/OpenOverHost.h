#pragma once

#include <QString>
#include <QWidget>

/// Which of the dialogs over a host counts as the one open there.
enum class OpenOverRule {
    /// Any dialog of the type, even one closed and not yet deleted: it is shown again.
    Any,
    /// Only one that shows; a closed one on its way out is passed over.
    Visible,
};

/// How far below the host a dialog over it may lie.
enum class OpenOverReach {
    /// The host's own children only.
    Children,
    /// Any of the host's descendants: the host's own children come before their children for
    /// `Any`, and each child before the next one's for `Visible`, as Qt's lookups of one and of all
    /// order them.
    Descendants,
};

/// The dialog of type `Dialog` that is open over `host` by `rule`, the first within `reach`;
/// nullptr without a host or without one.
template <class Dialog>
Dialog* openOver(const QWidget* host, OpenOverRule rule,
                 OpenOverReach reach = OpenOverReach::Children)
{
    if (!host)
        return nullptr;
    const Qt::FindChildOptions options =
        reach == OpenOverReach::Children ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively;
    if (rule == OpenOverRule::Any)
        return host->findChild<Dialog*>(QString(), options);
    for (Dialog* open : host->findChildren<Dialog*>(options))
        if (open->isVisible())
            return open;
    return nullptr;
}
