#pragma once

#include "core/config/GameMicKey.h"
#include "settings/widgets/SettingsGuideContent.h"

#include <QList>

namespace lumiaro {

class SettingsMicKeyRow;

namespace game {
class GameListManager;
}
namespace settings {
class SettingsHost;
}

/// The games' open-mic keys: a row for each game that has a permission icon. A change is
/// stored, watched at once while that game runs, and uploaded.
class SettingsMicKeyContent : public SettingsGuideContent {
    Q_OBJECT
public:
    /// A row for each game of `games` that has a permission icon, and none without `games`;
    /// `games` and the settings' `host` outlive the page.
    SettingsMicKeyContent(settings::SettingsHost& host, game::GameListManager* games,
                          QWidget* parent = nullptr);

    QSize contentSize(double scale) const override;
    void applyScale(double scale) override;

    /// Builds the rows again from the game list and the stored keys.
    void rebuildRows();
    void onSlotChanged(const QString& gameId, int index, const GameMicKey& key);

    QList<SettingsMicKeyRow*> rows() const { return m_rows; }
    /// The number of fields that `gameId` shows.
    static int slotCount(const QString& gameId);

private:
    settings::SettingsHost& m_host;
    game::GameListManager* m_games;
    QList<SettingsMicKeyRow*> m_rows;
    double m_scale = 1.0;
};

}
