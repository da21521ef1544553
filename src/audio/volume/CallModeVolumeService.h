#pragma once

#include <QObject>

namespace lumiaro {

/// The switch and the volume of the character's voice during a voice call. Nothing is saved;
/// every call begins switched on at 80. GUI thread.
class CallModeVolumeService : public QObject {
    Q_OBJECT

public:
    static constexpr int kCallVolume = 80;

    /// The application makes the program's one and hands it down; a test builds its own.
    explicit CallModeVolumeService(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    bool isEnabled() const { return m_enabled; }
    int volume() const { return m_volume; }
    bool isInCall() const { return m_inCall; }

    void setEnabled(bool enabled);
    /// Clamped to 0..100.
    void setVolume(int volume);
    void setInCall(bool inCall);

signals:
    void enabledChanged(bool enabled);
    void volumeChanged(int volume);
    void callModeChanged(bool in_call);

private:
    bool m_enabled = true;
    int m_volume = kCallVolume;
    bool m_inCall = false;
};

}
