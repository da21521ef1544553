#include "settings/pages/SettingsMicKeyContent.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/detect/GameListManager.h"
#include "sdk/pharox/Events.h"
#include "settings/host/SettingsHost.h"
#include "settings/pages/SettingsMicKeyRow.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/widgets/DesignPx.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>

namespace lumiaro {

using settings::px;

namespace {

/// The game whose players talk on two keys.
const QString kTwoKeyGame = QStringLiteral("1");

}

SettingsMicKeyContent::SettingsMicKeyContent(settings::SettingsHost& host,
                                             game::GameListManager* games, QWidget* parent)
    : SettingsGuideContent(parent)
    , m_host(host)
    , m_games(games)
{
    rebuildRows();
    if (m_games)
        connect(m_games, &game::GameListManager::gameListUpdated, this,
                &SettingsMicKeyContent::rebuildRows);
}

int SettingsMicKeyContent::slotCount(const QString& gameId)
{
    return gameId == kTwoKeyGame ? 2 : 1;
}

QSize SettingsMicKeyContent::contentSize(double s) const
{
    const int n = int(m_rows.size());
    const int height = n == 0 ? 0 : n * px(60, s, 1) + px(13, s, 0) * (n - 1);
    return {px(640, s, 1), height};
}

void SettingsMicKeyContent::applyScale(double s)
{
    if (s <= 0)
        return;
    m_scale = s;
    int y = 0;
    for (SettingsMicKeyRow* row : std::as_const(m_rows)) {
        row->applyScale(s);
        row->setGeometry(0, y, px(640, s, 1), px(60, s, 1));
        y += px(60, s, 1) + px(13, s, 0);
    }
}

void SettingsMicKeyContent::rebuildRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    const QList<game::GameCardData> cards =
        m_games ? m_games->getAllCardData() : QList<game::GameCardData>{};
    for (const game::GameCardData& card : cards) {
        if (card.permissionIcon.isEmpty())
            continue;
        auto* row = new SettingsMicKeyRow(m_host, card, card.displayName, this);
        row->applyScale(m_scale);
        const QList<GameMicKey> stored = UserConfig::getMicKeys(card.gameId);
        QList<GameMicKey> shown;
        for (int j = 0; j < slotCount(card.gameId); ++j)
            shown.append(stored.value(j));
        row->setKeys(shown);
        m_rows.append(row);
        connect(row, &SettingsMicKeyRow::slotChanged, this, &SettingsMicKeyContent::onSlotChanged);
        row->show();
        const QPointer<QLabel> icon(row->iconLabel());
        loadPixmap(ImageRequest::fromSource(card.permissionIcon), row,
                   [icon](const QPixmap& pixmap, const ImageResult&) {
                       if (!icon || pixmap.isNull())
                           return;
                       const double ratio = icon->devicePixelRatioF();
                       QPixmap scaled = pixmap.scaled(icon->size() * ratio, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation);
                       scaled.setDevicePixelRatio(ratio);
                       icon->setPixmap(scaled);
                       icon->show();
                   });
    }
    applyScale(m_scale);
    emit contentSizeChanged();
}

void SettingsMicKeyContent::onSlotChanged(const QString& gameId, int index, const GameMicKey& key)
{
    QList<GameMicKey> keys = UserConfig::getMicKeys(gameId);
    while (keys.size() <= index)
        keys.append(GameMicKey{});
    keys[index] = key;
    UserConfig::setMicKeys(gameId, keys);
    auto& host = m_host;
    if (!gameId.isEmpty() && gameId == host.watchedMicKeyGame())
        host.watchMicKeys(gameId, UserConfig::getMicKeys(gameId));
    if (SettingsSyncService* sync = host.sync())
        sync->pushGameMicKeys(gameId, keys);
    const QJsonObject info{{"game_id", gameId}, {"key", key.toDisplayString()}};
    reportClick(ElementId::MicOnBtn, PageId::SettingPage, host.settingPageSession(),
                {{"mic_on_key", QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString()}});
    writeLog(LogInfo, "SettingsMicKeyContent", "开麦键已更新: gameId=%s index=%d value=\"%s\"",
             qUtf8Printable(gameId), index, qUtf8Printable(key.toString()));
}

}
