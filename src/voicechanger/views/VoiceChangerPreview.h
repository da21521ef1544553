#pragma once

#include "ui/controls/GradientPanel.h"
#include "ui/dialogs/OverlayDialog.h"
#include "voicechanger/engine/VoicePresetParams.h"
#include "voicechanger/views/GapIconButton.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class RawAudioCapture;
class RawAudioPlayer;
class WaveformWidget;

namespace lumiaro {

class VoiceChanger;
class VoiceChangerEngine;

/// The voice selection page ("开麦变声"): the user hears their own microphone through each voice
/// in real time, sets the effect's volume and applies the voice to the voice changer. Its preview
/// is a loop of its own, apart from the voice changer's. Deletes itself when closed; after a
/// successful apply it opens the guide to the game's microphone setting on its parent.
class VoiceChangerPreview : public OverlayDialog {
    Q_OBJECT

public:
    /// The text of the key that switches the voice changer off; empty when none is bound.
    using HotkeyText = std::function<QString()>;
    static void setStopHotkeyText(HotkeyText text);

    /// "开始变声": starts `changer` with its voice, or, while no voice is chosen yet, opens the
    /// page over `host` to choose one (the page then, else null). A failure to start is told over
    /// `host`.
    static VoiceChangerPreview* startOrChoose(VoiceChanger& changer, QWidget* host);

    /// Shows and switches `changer`, which outlives the page.
    explicit VoiceChangerPreview(VoiceChanger& changer, QWidget* parent = nullptr);
    ~VoiceChangerPreview() override;

    bool startPreview();
    void stopPreview();
    bool isPreviewing() const { return m_previewing; }

    /// -1 for the unprocessed voice, else the row of `kVoicePresets`.
    int selection() const { return m_selection; }
    bool isApplyMode() const { return m_applyMode; }
    float volume() const { return m_volume; }
    QWidget* panel() const { return m_panel; }
    QWidget* actionBar() const { return m_actionBar; }
    QPushButton* actionButton() const { return m_actionButton; }
    QPushButton* card(int item) const;
    QLabel* hint() const { return m_hint; }
    QSlider* volumeSlider() const { return m_slider; }
    /// Whether the card of `item` is dimmed.
    bool isDimmed(int item) const;

    /// The shown name of a preset: what its name holds between the parentheses.
    static QString shortName(const VoicePresetParams& preset);

public slots:
    void onRawDataReceived(QByteArray data);
    void onProcessedDataReady(QByteArray data);
    void onPresetClicked(int index);
    void onStopVoiceClicked();
    void onVolumeChanged(int value);
    void onVoiceChangerEnabledChanged(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QWidget* cell;
        QPushButton* card;
        QLabel* name;
        /// The card's picture, drawn at the card's icon size for the screen's pixels.
        QString icon;
    };

    void buildPanel();
    void buildVoices();
    void readVoiceChanger();
    void relayout();
    void applySelectionStyle();
    void applyActionButton();
    void updateActionBar();
    void applyVolume();
    void setVolumeFromChanger();
    int presetIndexOf(const VoicePresetParams* preset) const;
    const VoicePresetParams* selectedPreset() const;
    int scaled(double n) const;

    VoiceChanger& m_changer;
    RawAudioCapture* m_audioCapture;
    VoiceChangerEngine* m_engine;
    RawAudioPlayer* m_audioPlayer;
    bool m_previewing = false;
    bool m_playerFormatSet = false;
    int m_selection = -1;
    bool m_applyMode = true;
    float m_volume = 1.0f;
    QTimer* m_volumeTimer;
    QList<Item> m_items;
    double m_unit = 1.0;
    int m_rawCounter = 0;
    int m_processedCounter = 0;

    GradientPanel* m_panel = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_separator = nullptr;
    QLabel* m_tab = nullptr;
    QScrollArea* m_grid = nullptr;
    QWidget* m_gridContent = nullptr;
    QWidget* m_micHolder = nullptr;
    QLabel* m_mic = nullptr;
    WaveformWidget* m_waveform = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_unavailable = nullptr;
    QWidget* m_actionBar = nullptr;
    QWidget* m_volumeArea = nullptr;
    QLabel* m_volumeIcon = nullptr;
    QSlider* m_slider = nullptr;
    GapIconButton* m_actionButton = nullptr;
};

}
