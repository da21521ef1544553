#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace lumiaro {

/// What the volume service needs of the session and of the settings sync, which live above it.
class VolumeSync {
public:
    virtual ~VolumeSync() = default;
    /// Whether the user's session is established, not only remembered.
    virtual bool isLoggedIn() const = 0;
    /// Uploads the bot voice volume that was just saved; no answer is awaited.
    virtual void pushBotVoiceVolume(int volume) = 0;
};

/// The speaker switch and the volume of the character's voice outside calls: saved per user,
/// with a temporary override while a slider is dragged. GUI thread.
class GlobalVolumeService : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultVolume = 80;

    /// The application makes the program's one and hands it down; a test builds its own.
    explicit GlobalVolumeService(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    /// Not owned; null uploads nothing. Set once at start-up.
    void setSync(VolumeSync* sync) { m_sync = sync; }

    void setSpeakerEnabled(bool enabled);
    /// The override while its owner lives and its user is signed in, else the saved volume.
    int volume() const;
    /// Saves a volume the user chose, clamped to 0..100, and ends any override.
    void setVolume(int volume);
    /// Nothing is saved; it lasts until `setVolume`, `releaseVolumeOverride` or the owner's end.
    void setVolumeOverride(QObject* owner, int volume);
    void releaseVolumeOverride(QObject* owner);

signals:
    void enabledChanged(bool enabled);
    void volumeChanged(int volume);

private:
    QPointer<QObject> m_overrideOwner;
    QString m_overrideUserId;
    int m_overrideVolume = kDefaultVolume;
    VolumeSync* m_sync = nullptr;
};

}
