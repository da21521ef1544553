#pragma once

#include <QModelIndex>
#include <QtPlugin>

namespace lumiaro {

/// What the bubble delegate asks of the widget that owns it (its QObject parent, in practice the
/// chat page). A host lists the interface in Q_INTERFACES so that the delegate finds it with
/// qobject_cast.
class IBubbleHost {
public:
    virtual ~IBubbleHost() = default;

    /// The design width, in pixels, of the column that text bubbles are laid out for (470).
    virtual int bubbleFigmaWidth() const = 0;

    /// The same row as an index of the model that the list view shows: a source index mapped into
    /// the view's proxy or a proxy index mapped into the view's source; otherwise `index` itself.
    virtual QModelIndex toViewIndex(const QModelIndex& index) const = 0;
};

} // namespace lumiaro

#define LUMIARO_IBUBBLEHOST_IID "com.corvane.vel.lumiaro.IBubbleHost"
Q_DECLARE_INTERFACE(lumiaro::IBubbleHost, LUMIARO_IBUBBLEHOST_IID)
