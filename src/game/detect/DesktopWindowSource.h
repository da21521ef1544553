#pragma once

#include <QObject>

#include <memory>

namespace lumiaro::game {

/// Tells when a top-level window of another program appears, comes to the front or goes, with
/// the id of the process that owns it (0 when unknown). Windows of this program are left out.
class DesktopWindowSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// The desktop's windows; null where the desktop keeps no list of them.
    static std::unique_ptr<DesktopWindowSource> forDesktop();

signals:
    void windowAppeared(quint64 processId);
    void windowActivated(quint64 processId);
    void windowGone(quint64 processId);
};

}
