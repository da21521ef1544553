#pragma once

#include <QWidget>

class QPushButton;

namespace lumiaro {

class CallModeVolumeService;
class GlobalVolumeService;

/// The speaker switch and the attach button at the left of the input's function row, with a thin
/// divider between them. The speaker icon follows the switch in effect: the call's own switch
/// during a voice call, else the user's saved one. The frame handles the attach click and watches
/// the speaker button for its volume popup. GUI thread only.
class SpeakerAttachGroup : public QWidget {
    Q_OBJECT
public:
    /// `callVolume` is the call's switch and `globalVolume` the user's, which must outlive the
    /// group.
    SpeakerAttachGroup(CallModeVolumeService& callVolume, GlobalVolumeService& globalVolume,
                       QWidget* parent = nullptr);

    /// Shows the switch in effect on the speaker button; returns it.
    bool syncSpeakerIconFromEffective();
    void setScale(double scale);

    QPushButton* speakerButton() const { return m_speakerButton; }
    QPushButton* attachButton() const { return m_attachButton; }
    /// The state the speaker button shows: -1 before the first sync, then 0 or 1.
    int shownState() const { return m_shownState; }
    /// Where the divider is painted at the present scale.
    QRect dividerRect() const;

    /// The switch in effect now.
    bool effectiveSpeakerEnabled() const;

public slots:
    void onSpeakerEnabledChanged(bool enabled);
    void onSpeakerForcedChanged(bool forced);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleSpeaker();
    void showState(bool enabled);

    CallModeVolumeService& m_callVolume;
    GlobalVolumeService& m_globalVolume;
    QPushButton* m_speakerButton;
    QPushButton* m_attachButton;
    double m_scale = 0.0;
    int m_shownState = -1;
};

}
