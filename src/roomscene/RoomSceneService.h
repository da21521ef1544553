#pragma once

#include "commerce/CommerceTypes.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class AgentInfoManager;
class CommerceService;

namespace lumiaro::roomscene {

/// The data side of the room scene: the character's background, the user's name and membership
/// for the rights card, the pictures the user may put on the scene's buttons for one visit, and
/// the scene's tuning values in the global store. It makes no request of its own: the background
/// comes from the character's skin, the rights from the commerce service's privileges and the name
/// from the session. A signal is sent only when its value changed. GUI thread.
class RoomSceneService : public QObject {
    Q_OBJECT
public:
    /// The scene buttons whose picture the user may replace.
    enum ButtonType {
        SwitchRole = 0,
        Chat = 1,
        Cat = 2,
        Feedback = 3,
        CardBadge = 4,
        CardEntry = 5,
        CardBg = 6,
    };
    Q_ENUM(ButtonType)
    static constexpr int kButtonTypeCount = 7;
    static constexpr qint64 kMaxIconBytes = 10 * 1024 * 1024;

    explicit RoomSceneService(QObject* parent = nullptr);

    /// Announces the character's background, from what `agents` knows of it, when it changed.
    void refreshBackground(const QString& agentId, AgentInfoManager& agents);
    /// Announces the rights known now; without cached privileges it asks the commerce service
    /// for them, and their arrival announces them again.
    void refreshUserRights();
    /// The commerce service whose privileges the rights show; set before the first refresh. It
    /// outlives the service, and without one no rights are asked for.
    void setCommerce(CommerceService* commerce);
    /// Copies the picture at `fileUrl` (a file URL, as a file dialog gives it) for `type`; empty
    /// on success, else what to tell the user.
    QString uploadButtonImage(ButtonType type, const QString& fileUrl);

    /// The tuning value `key`, or `defaultValue` when none is stored.
    double debugParam(const QString& key, double defaultValue) const;
    void setDebugParam(const QString& key, double value);
    bool debugToolsVisible() const;
    void setDebugToolsVisible(bool visible);

    /// A path or URL as a URL that a scene can load: resource paths gain "qrc", local paths become
    /// file URLs, URLs stay as they are.
    static QString toQmlImageUrl(const QString& path);
    static QString unsupportedFormatMessage();
    /// The picture suffixes (lower case) that this program can decode, of the ones we offer.
    static const QSet<QString>& allowedIconSuffixes();
    /// Where replaced button pictures are copied.
    static QString iconsFolder();
    static QString filePrefix(ButtonType type);

public slots:
    void onPrivilegeInfosUpdated(commerce::PrivilegeInfos info);

signals:
    void backgroundResolved(QString imageUrl);
    void buttonIconChanged(lumiaro::roomscene::RoomSceneService::ButtonType type,
                           QString newIconPath);
    void userRightsChanged(QString userName, bool hasPrivilege, bool isVip, QString vipExpireText);

private:
    struct Rights {
        bool hasPrivilege = false;
        bool isVip = false;
        QString vipExpireText;
        QString userName;

        friend bool operator==(const Rights&, const Rights&) = default;
    };

    static Rights rightsFrom(const commerce::PrivilegeInfos* info);
    void announce(const Rights& rights);
    QString copyButtonImage(ButtonType type, const QString& fileUrl);

    QString m_lastBackgroundUrl;
    Rights m_lastRights;
    QPointer<CommerceService> m_commerce;
    bool m_privilegeSignalConnected = false;
};

}
