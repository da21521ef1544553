#pragma once

#include <QSizeF>
#include <QString>
#include <QVersionNumber>

/// What the client identity string says of the machine.
struct MachineDescription {
    /// As the firmware names it, untrimmed; empty when it gives none.
    QString model;
    /// Logical size times the device pixel ratio; empty without a screen.
    QSizeF screenPixels;
    /// Major, minor and build number of the running system.
    QVersionNumber systemVersion;
    QString runningArchitecture;
    QString buildArchitecture;

    /// This machine as it is now. GUI thread.
    static MachineDescription current();
};

/// Tells the server which build is calling, from which machine: "QV=3&PL=WIN&…".
QString buildQuaString(const MachineDescription& machine = MachineDescription::current());
