#pragma once

#include <QSizeF>
#include <QString>
#include <QVersionNumber>

/// What the client identity string says of the machine.
struct MachineDescription {
    QString model;
    QSizeF screenPixels{0, 0};
    QVersionNumber systemVersion;
    QString runningArchitecture;
    QString buildArchitecture;

    /// This machine as it is now. GUI thread.
    static MachineDescription current();
};

/// Tells the server which build is calling, from which machine: "QV=3&PL=WIN&…".
QString buildQuaString(const MachineDescription& machine = MachineDescription::current());
