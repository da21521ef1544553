#pragma once

#include "settings/host/SettingsHost.h"
#include "settings/sync/SettingsSyncService.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QMap>
#include <QSet>

/// The hubs above the settings, as a test stands them in: hotkeys that bind unless refused, and
/// a count of every suspension, uploads of the pages' changes of its own and a consent of its own.
/// A host with these hooks, for the settings pages that a case builds over it.
class FakeSettingsHost : public lumiaro::settings::SettingsHost {
public:
    FakeSettingsHost();
    ~FakeSettingsHost();

    QMap<lumiaro::HotkeyId, QKeySequence> bindings;
    /// Keys that another program holds.
    QSet<QKeySequence> heldElsewhere;
    int suspended = 0;
    int resumed = 0;
    QString watchedGame;
    QList<std::pair<QString, QList<lumiaro::GameMicKey>>> watchCalls;
    QList<bool> floatWindowCalls;
    QList<bool> autoGameModeCalls;
    SettingsSyncService sync;
    /// The screen recording consent that the play page shows.
    lumiaro::vision::ScreenRecordPermissionManager screenRecord;
};
