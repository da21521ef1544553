#pragma once

#include <QWidget>

class WaveformWidget;

namespace lumiaro {
class CurrentTypeButton;
class PlaySession;
namespace buddy {
class BuddyPlayStatus;
}
}

namespace lumiaro::chatinput {

/// The transparent layer over the whole chat input panel that carries the call button and the
/// voice waveform. Its mask is exactly those two, so the rest of the panel stays clickable; every
/// change of the mask is announced by `hitMaskChanged`. GUI thread only.
class ChatInputFloatingLayer : public QWidget {
    Q_OBJECT
public:
    /// A play session of `play` that ends takes the call down with it.
    explicit ChatInputFloatingLayer(const buddy::BuddyPlayStatus& play, QWidget* parent = nullptr);
    /// From now on the call ends when `session` leaves play, which it says from inside its
    /// handler of the record's word, so at the same moment as before.
    void setPlaySession(PlaySession* session);

    void setScale(double scale);
    double scale() const { return m_scale; }
    /// The call's wide waveform below the button while a call is on, else the push-to-talk one
    /// above it.
    void layoutWaveform();
    void updateHitMask();
    void hideWaveform();

    CurrentTypeButton* callButton() const { return m_callButton; }
    WaveformWidget* waveform() const { return m_waveform; }

signals:
    void callToggled(bool active);
    void hitMaskChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onCallToggled(bool active);
    void onPlayingChanged(bool playing);
    double effectiveScale() const;

    QMetaObject::Connection m_playConnection;
    QMetaObject::Connection m_sessionConnection;
    bool m_sessionPlaying = false;
    CurrentTypeButton* m_callButton;
    WaveformWidget* m_waveform;
    double m_scale = 0.0;
};

}
