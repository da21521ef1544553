#pragma once

#include <QObject>
#include <QString>

#include <mutex>

namespace lumiaro {

class AudioBridge;

/// Owns the one bridge into the virtual cable. Users share it by reference count: every
/// successful `acquire` is paired with one `release`, and they hear of its failures here. The
/// program has one, made by app/ and handed to the voice changer, which shares it with the mouth
/// substitute; it outlives both. Any thread.
class AudioBridgeManager : public QObject {
    Q_OBJECT

public:
    /// Made on the GUI thread, where the failures are then announced.
    explicit AudioBridgeManager(QObject* parent = nullptr);
    ~AudioBridgeManager() override;

    /// A started bridge, or null when the cable is missing or does not open (no reference then).
    AudioBridge* acquire();
    void release();
    int refCount() const;

signals:
    void deviceLost();
    void error(const QString& msg);

private:
    bool startBridge();
    void onDeviceLost();
    void onError(const QString& msg);

    mutable std::mutex m_mutex;
    AudioBridge* m_bridge = nullptr;
    int ref_count_ = 0;
};

}
