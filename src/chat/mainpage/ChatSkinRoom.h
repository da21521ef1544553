#pragma once

#include "pet/skin/DailySkinManager.h"
#include "pet/skin/SkinItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AgentInfoManager;
class CommerceService;

class QPushButton;
class QWidget;

namespace lumiaro {

class VideoPageBackground;

namespace botskin {
class SkinPageWindow;
}

namespace chatpage {

class ChatTopBar;

/// What the skin glue needs of the chat page.
struct SkinRoomHost {
    std::function<QString()> agentId;
    std::function<VideoPageBackground*()> background;
    /// The widgets that the wardrobe replaces while it is open.
    std::function<QList<QWidget*>()> mainPanel;
    std::function<ChatTopBar*()> topBar;
};

/// The chat page's side of the skins: the wardrobe over the page, the preview of a skin on the
/// page background, applying and unlocking, the page background from the skin in effect, and the
/// wallpaper sync at start. It is the page the daily skin manager shows skins on.
class ChatSkinRoom : public QObject, public botskin::SkinBackgroundHost {
    Q_OBJECT

public:
    static constexpr int kPreviewSettleMs = 500;
    static constexpr int kVideoPreviewSettleMs = 2000;
    static constexpr int kListPosterMs = 500;
    static constexpr int kToastMs = 3000;

    /// `skins` outlives the page or says so by going first; so do `agents`, which name the
    /// character on the wardrobe. Buys skins through `commerce`, which outlives the page.
    ChatSkinRoom(QWidget* page, botskin::DailySkinManager& skins, AgentInfoManager& agents,
                 CommerceService& commerce, SkinRoomHost host);
    ~ChatSkinRoom() override;
    /// Makes the page the one the daily skin manager shows skins on; the manager may show
    /// today's skin on it at once, so this comes once the page is whole, its background included.
    void registerWithDailySkins();

    QObject* skinHostObject() override { return this; }
    void applySkinToMainBackground(const botskin::SkinItem& item, bool silent) override;

    void openSkinPage();
    void onSkinPageClosed();
    bool isOpen() const { return open_; }
    void refreshMainBackground();
    bool hasStoredSkinMedia() const;
    void setMainBackgroundMedia(const QString& video, const QString& image);
    void syncDesktopWallpaperOnLaunch();
    /// After the page was resized.
    void relayout();

    botskin::SkinPageWindow* skinPage() const { return skinPage_; }
    QWidget* container() const { return container_; }
    const QString& previewSkinId() const { return previewSkinId_; }
    bool previewBusy() const { return previewBusy_; }

private:
    void ensureSkinPage();
    void connectDailySkinSignals();
    void fillSkinPageFromCache(const QString& agentId);
    void onSkinListReady(const QList<botskin::SkinItem>& items, const QString& appliedSkinId);
    void onSkinListFailed(const QString& msg);
    void showSkinList(const QList<botskin::SkinItem>& items, const QString& appliedSkinId);
    void showSkinListFailed();
    void onSkinItemPreview(const botskin::SkinItem& item);
    void onSkinBuy(const botskin::SkinItem& item);
    void buySkin(const QString& agentId, const botskin::SkinItem& item);
    void onSkinApply(const botskin::SkinItem& item);
    void applyUnlockedSkin(const QString& agentId, const botskin::SkinItem& item);
    void applyDesktopSkin(const botskin::SkinItem& item);
    void clearPoster();
    void setPanelVisible(bool visible);
    void setChromeVisible(bool visible);
    QList<botskin::SkinItem> withoutInspiration(const QList<botskin::SkinItem>& items) const;
    void toast(const QString& text) const;

    QWidget* page_;
    QPointer<botskin::DailySkinManager> skins_;
    QPointer<AgentInfoManager> agents_;
    CommerceService& commerce_;
    SkinRoomHost host_;
    QWidget* container_ = nullptr;
    botskin::SkinPageWindow* skinPage_ = nullptr;
    bool open_ = false;
    bool dailySignalsConnected_ = false;
    bool previewBusy_ = false;
    quint64 previewGeneration_ = 0;
    QString previewSkinId_;
};

}

}
