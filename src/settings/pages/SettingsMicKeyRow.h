#pragma once

#include "core/config/GameMicKey.h"
#include "game/detect/GameCardData.h"

#include <QList>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace lumiaro {

class SettingsShortcutItem;
namespace settings {
class SettingsHost;
}

/// One game's open-mic keys: its icon and name, and a field for each slot.
class SettingsMicKeyRow : public QWidget {
    Q_OBJECT
public:
    /// `host` is the settings' host, which outlives the row.
    SettingsMicKeyRow(settings::SettingsHost& host, const game::GameCardData& card,
                      const QString& displayName, QWidget* parent);

    /// One field for each key, replacing the fields before.
    void setKeys(const QList<GameMicKey>& keys);
    void applyScale(double scale);

    QString gameId() const { return m_gameId; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* nameLabel() const { return m_name; }
    QList<SettingsShortcutItem*> slotFields() const { return m_slots; }

signals:
    void slotChanged(QString gameId, int index, lumiaro::GameMicKey key);

private:
    void restyle();

    settings::SettingsHost& m_host;
    QString m_gameId;
    QLabel* m_icon;
    QLabel* m_name;
    QWidget* m_keyContainer;
    QBoxLayout* m_layout;
    QBoxLayout* m_leftLayout;
    QBoxLayout* m_keyLayout;
    QList<SettingsShortcutItem*> m_slots;
    double m_scale = 1.0;
};

}
