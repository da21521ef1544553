/*
 * Shows the page where a user tries voices on their own microphone and applies one. Captured
 * chunks go to the page's own engine and its processed output to the player, so trying a voice
 * leaves the shared VoiceChanger alone until it is applied. Clicks and the VoiceChanger's signal
 * change m_selection, m_volume and m_applyMode; applySelectionStyle, applyActionButton and
 * updateActionBar then bring the widgets in line. If capture or playback can't start, the voice
 * widgets are not built and a notice takes their place.
 */
#include "voicechanger/views/VoiceChangerPreview.h"

#include "audio/capture/RawAudioCapture.h"
#include "audio/playback/RawAudioPlayer.h"
#include "audio/ui/ScaledPixmap.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/animation/WaveformWidget.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/VoiceChangerEngine.h"
#include "voicechanger/views/VoiceChangerStyle.h"
#include "voicechanger/views/VoiceChangerSuccessDialog.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumiaro {

namespace {

constexpr const char* kTag = "VoiceChangerPreview";
constexpr int kToastMs = 3000;
// Each slider move restarts this delay, so the engine gets a new volume when the slider has rested
// for 50 ms and not at each step of a drag.
constexpr int kVolumeDebounceMs = 50;
constexpr int kLogEvery = 100;
constexpr double kDesignWidth = 728;
constexpr double kDesignHeight = 568;
// The window size at which the panel has its design size. relayout uses the quotients, so the
// panel takes about 59 % of the window's width and 82 % of its height.
constexpr double kWindowWidth = 1238;
constexpr double kWindowHeight = 696.375;
// The two minimums keep the design's proportions: 720 * 568 / 728 rounds to 562.
constexpr int kMinWidth = 720;
constexpr int kMinHeight = 562;
constexpr double kSliderScaleWidth = 1129.05;
constexpr int kColumns = 6;
constexpr const char* kRes = ":/Lumiaro/resources/";
constexpr const char* kApplyHint = "直接说话即可体验变声效果";
// applyActionButton replaces %1 with the hotkey's text.
constexpr const char* kStopHint = "快捷键%1：单击即可结束变声";

/// Design geometry of the panel, in design pixels of the 728-wide panel.
namespace geometry {
constexpr int kRadius = 20;
constexpr int kTitleY = 19;
constexpr int kTitleHeight = 26;
constexpr QRect kClose{676, 11, 40, 40};
constexpr int kCloseIcon = 20;
constexpr int kSeparatorY = 60;
constexpr QRect kTab{34, 80, 68, 28};
constexpr int kGridTop = 128;
constexpr int kGap = 12;
constexpr int kCellWidth = 120;
constexpr int kCellHeight = 158;
constexpr int kCellLeft = 19;
// Cells are 120 wide but 110 apart, so neighbours overlap by 10. Just their empty margins meet:
// the card covers 15 to 105 of its cell, which leaves 20 between cards and room for the glow of
// the chosen one.
constexpr int kCellStep = 110;
constexpr int kRowStep = 148;
constexpr int kRowContent = 128;
constexpr int kRowSpacing = 20;
// Makes the content end with the last cell: one row gives 128 + 30 = 158, the cell height, and two
// rows give 256 + 20 + 30 = 306, which is 148 + 158.
constexpr int kContentPad = 30;
constexpr QRect kCard{15, 15, 90, 90};
constexpr int kCardIcon = 65;
constexpr QRect kName{15, 121, 90, 22};
constexpr int kMicY = 400;
constexpr int kMic = 100;
constexpr int kHintY = 510;
constexpr int kHintHeight = 22;
constexpr QSize kBar{436, 70};
// The microphone's holder and the action bar float on the same shadow; the holder's margin
// leaves the shadow room and is never below a few pixels.
constexpr int kFloatShadowBlur = 48;
constexpr int kFloatShadowOffset = 2;
constexpr int kMinHolderMargin = 8;
constexpr QRect kVolumeArea{13, 12, 146, 46};
constexpr int kVolumeIconX = 14;
constexpr int kVolumeIcon = 26;
constexpr int kSliderX = 46;
constexpr QSize kSlider{91, 11};
constexpr QSize kButton{146, 46};
constexpr int kButtonRight = 11;
constexpr int kIconTextGap = 6;
}

QString res(const char* name)
{
    return QString::fromUtf8(kRes) + QString::fromUtf8(name);
}

// One provider serves all pages. As a local static it is created at first use, so it can be set at
// any point of the program's start.
VoiceChangerPreview::HotkeyText& stopHotkeyText()
{
    static VoiceChangerPreview::HotkeyText text;
    return text;
}

void report(ElementId element, ReportParams params = {})
{
    reportClick(element, PageId::VoiceChangerPage, {}, std::move(params));
}

// Report id 0 stands for the original voice and presets count from 1, the same numbering as the
// cards.
ReportParams timbre(int id)
{
    return {{paramKeyName(ReportParamKey::TimbreId), std::to_string(id)}};
}

// The caller hands the effect to setGraphicsEffect, which takes ownership and deletes the widget's
// earlier effect.
QGraphicsDropShadowEffect* shadowOf(QWidget* owner, double blur, QColor colour, double offset)
{
    auto* effect = new QGraphicsDropShadowEffect(owner);
    effect->setBlurRadius(blur);
    effect->setColor(colour);
    effect->setOffset(0, offset);
    return effect;
}

/// The shadow of `owner`, made by `shadowOf`, takes a new size.

void sizeShadow(QWidget* owner, int blur, int offset)
{
    // The cast gives null when the widget has no effect or one of another type; nothing happens
    // then.
    if (auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(owner->graphicsEffect())) {
        effect->setBlurRadius(blur);
        effect->setOffset(0, offset);
    }
}

}

void VoiceChangerPreview::setStopHotkeyText(HotkeyText text)
{
    stopHotkeyText() = std::move(text);
}

// Returns the part of the name in parentheses. In the second preset's name the parentheses are at
// 6 and 9, so two characters from 7 are taken. A name without a pair comes back whole.
QString VoiceChangerPreview::shortName(const VoicePresetParams& preset)
{
    const QString name = QString::fromWCharArray(preset.name);
    const qsizetype open = name.indexOf(u'(');
    const qsizetype close = name.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return name;
    return name.mid(open + 1, close - open - 1);
}

// Without a preset this returns the page, newly opened or already there, or null if there is no
// host to put it on. With a preset it turns the voice changer on, opens no page and returns null
// whether or not that worked; an error is shown as a toast.
VoiceChangerPreview* VoiceChangerPreview::startOrChoose(VoiceChanger& changer, QWidget* host)
{
    if (!changer.currentPreset()) {
        // A second request (the float menu stays at hand over a game) must not open a second
        // page: each would play the microphone back, so the user would hear themselves twice.
        // A page not closed counts also while what it covers is hidden, as it shows again with it.
        static QPointer<VoiceChangerPreview> open;
        if (open && !open->isHidden()) {
            writeLog(LogInfo, kTag,
                     "start requested without a preset: the voice selection is open");
            open->raise();
            return open;
        }
        writeLog(LogInfo, kTag, "start requested without a preset: opening the voice selection");
        if (!host)
            return nullptr;
        auto* preview = new VoiceChangerPreview(changer, host);
        open = preview;
        preview->show();
        preview->raise();
        return preview;
    }
    QString error;
    {
        // The inner scope releases the operation mutex before the toast is shown, so user
        // interface code does not run under the lock.
        const std::lock_guard operation(changer.operationMutex());
        error = changer.enable();
    }
    if (!error.isEmpty())
        ToastWidget::show(host, error, kToastMs);
    return nullptr;
}

// The order matters. startPreview goes first because its result decides whether voices or the
// notice are built. readVoiceChanger needs the slider that buildVoices makes, and relayout sets
// the scale that the styling after it uses. The enabledChanged signal is connected when the
// widgets are in place, so its slot does not meet a half-built page.
VoiceChangerPreview::VoiceChangerPreview(VoiceChanger& changer, QWidget* parent)
    : OverlayDialog(parent)
    , m_changer(changer)
{
    // close() leads to the page's deletion, after which the QPointer in startOrChoose turns null
    // and a new page can open.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont own = font();
    own.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    own.setHintingPreference(QFont::PreferNoHinting);
    setFont(own);

    m_audioCapture = new RawAudioCapture(this);
    m_engine = new VoiceChangerEngine(this);
    m_audioPlayer = new RawAudioPlayer(this);
    connect(m_audioCapture, &RawAudioCapture::rawDataReceived, this,
            &VoiceChangerPreview::onRawDataReceived);
    connect(m_engine, &VoiceChangerEngine::processedDataReady, this,
            &VoiceChangerPreview::onProcessedDataReady);
    m_volumeTimer = new QTimer(this);
    m_volumeTimer->setSingleShot(true);
    m_volumeTimer->setInterval(kVolumeDebounceMs);
    connect(m_volumeTimer, &QTimer::timeout, this, &VoiceChangerPreview::applyVolume);

    startPreview();
    buildPanel();
    if (m_previewing) {
        buildVoices();
        readVoiceChanger();
    }
    relayout();
    applySelectionStyle();
    applyActionButton();
    updateActionBar();

    connect(&m_changer, &VoiceChanger::enabledChanged, this,
            &VoiceChangerPreview::onVoiceChangerEnabledChanged);
    reportPageIn(PageId::VoiceChangerPage, {});
    reportExpose(ElementId::None, PageId::VoiceChangerPage, {});
    writeLog(LogInfo, kTag, "created, preview=%d", m_previewing ? 1 : 0);
}

// The page can go without its close button, for instance together with its parent, so the preview
// is stopped here as well; stopPreview does nothing the second time.
VoiceChangerPreview::~VoiceChangerPreview()
{
    writeLog(LogInfo, kTag, "~VoiceChangerPreview: enter, this=%p, thread=%p, m_previewing=%d",
             static_cast<void*>(this), static_cast<void*>(QThread::currentThread()),
             m_previewing ? 1 : 0);
    stopPreview();
    writeLog(LogInfo, kTag,
             "~VoiceChangerPreview: after stopPreview, m_engine=%p, m_audioPlayer=%p",
             static_cast<void*>(m_engine), static_cast<void*>(m_audioPlayer));
    reportPageOut(PageId::VoiceChangerPage, {});
    writeLog(LogInfo, kTag, "~VoiceChangerPreview: exit, this=%p", static_cast<void*>(this));
    // The three are children of this page and would be deleted by the base class later. Deleting
    // them here fixes the order, player and engine before the capture that feeds them, and Qt
    // takes them off the child list so they are not deleted twice.
    delete m_audioPlayer;
    delete m_engine;
    delete m_audioCapture;
}

// Prepares the player's format once, then starts the capture. m_previewing turns true after both
// have worked, so after a failure it still tells the constructor to show the notice.
bool VoiceChangerPreview::startPreview()
{
    writeLog(LogInfo, kTag, "startPreview: enter, this=%p, thread=%p, m_previewing=%d",
             static_cast<void*>(this), static_cast<void*>(QThread::currentThread()),
             m_previewing ? 1 : 0);
    if (m_previewing) {
        writeLog(LogInfo, kTag, "startPreview: already previewing, skipping");
        return true;
    }
    if (!m_playerFormatSet) {
        writeLog(LogInfo, kTag,
                 "startPreview: setting audio params, sampleRate=16000, channels=1, bits=16");
        // 16 kHz mono with 16 bits is the format VoiceEffectEngine works in.
        if (!m_audioPlayer->setAudioParams(RawAudioPlayer::makeFormat(16000, 1, 16))) {
            writeLog(LogError, kTag, "startPreview: setAudioParams failed");
            return false;
        }
        m_playerFormatSet = true;
        writeLog(LogInfo, kTag, "startPreview: audio params set successfully");
    }
    writeLog(LogInfo, kTag, "startPreview: starting audio capture, m_audioCapture=%p",
             static_cast<void*>(m_audioCapture));
    if (!m_audioCapture->startCapture()) {
        writeLog(LogError, kTag, "startPreview: failed to start audio capture");
        // A failed capture also stops the player, so no half of the preview is left running.
        m_audioPlayer->stop();
        return false;
    }
    m_previewing = true;
    writeLog(LogInfo, kTag, "preview started, m_previewing=%d, m_engine=%p, m_audioPlayer=%p", 1,
             static_cast<void*>(m_engine), static_cast<void*>(m_audioPlayer));
    return true;
}

// The close button, a successful apply and the destructor all end here, so a second call has to be
// harmless; the flag sees to that.
void VoiceChangerPreview::stopPreview()
{
    if (!m_previewing) {
        writeLog(LogInfo, kTag, "stopPreview: already stopped, skipping");
        return;
    }
    writeLog(LogInfo, kTag, "stopPreview: enter, m_audioCapture=%p, m_audioPlayer=%p, thread=%p",
             static_cast<void*>(m_audioCapture), static_cast<void*>(m_audioPlayer),
             static_cast<void*>(QThread::currentThread()));
    // The slots are cut off before the devices stop, so chunks emitted during the stop do not
    // start new work on the page.
    disconnect(m_audioCapture, &RawAudioCapture::rawDataReceived, this,
               &VoiceChangerPreview::onRawDataReceived);
    disconnect(m_engine, &VoiceChangerEngine::processedDataReady, this,
               &VoiceChangerPreview::onProcessedDataReady);
    writeLog(LogInfo, kTag, "stopPreview: signals disconnected");
    m_audioCapture->stopCapture();
    m_audioPlayer->stop();
    writeLog(LogInfo, kTag, "stopPreview: audio stopped");
    m_previewing = false;
    writeLog(LogInfo, kTag, "stopPreview: exit");
}

// The first half of the audio path: hands a captured chunk to the engine, whose processedDataReady
// signal leads to onProcessedDataReady. The counter also counts skipped chunks, and every
// hundredth is logged to keep the log small.
void VoiceChangerPreview::onRawDataReceived(QByteArray data)
{
    if (++m_rawCounter % kLogEvery == 0)
        writeLog(LogInfo, kTag,
                 "onRawDataReceived: counter=%d, m_engine=%p, m_previewing=%d, "
                 "thread=%p",
                 m_rawCounter, static_cast<void*>(m_engine), m_previewing ? 1 : 0,
                 static_cast<void*>(QThread::currentThread()));
    if (!m_engine) {
        writeLog(LogWarning, kTag, "onRawDataReceived: m_engine is null, skipping");
        return;
    }
    // A hidden page stays silent: the user should not hear themselves from a window they can't
    // see.
    if (!isVisible()) {
        writeLog(LogWarning, kTag, "onRawDataReceived: window is hidden, skipping");
        return;
    }
    m_engine->process(data);
}

void VoiceChangerPreview::onProcessedDataReady(QByteArray data)
{
    if (++m_processedCounter % kLogEvery == 0)
        writeLog(LogInfo, kTag,
                 "onProcessedDataReady: counter=%d, m_previewing=%d, "
                 "m_audioPlayer=%p, thread=%p",
                 m_processedCounter, m_previewing ? 1 : 0, static_cast<void*>(m_audioPlayer),
                 static_cast<void*>(QThread::currentThread()));
    // A result can arrive after the preview has ended, and playing it would set the stopped player
    // going again.
    if (!m_previewing) {
        writeLog(LogWarning, kTag, "onProcessedDataReady: not previewing, skipping");
        return;
    }
    if (!m_audioPlayer) {
        writeLog(LogWarning, kTag, "onProcessedDataReady: m_audioPlayer is null, skipping");
        return;
    }
    if (!isVisible()) {
        writeLog(LogWarning, kTag, "onProcessedDataReady: window is hidden, skipping");
        return;
    }
    m_audioPlayer->playPCMData(data);
}

void VoiceChangerPreview::buildPanel()
{
    // The page's card: white at the top, a warm cream at the bottom, with rounded corners.
    m_panel = new GradientPanel(GradientPanel::From::Top,
                                {{0, Palette::kWhite}, {1, Palette::kVoicePreviewPaperBottom}},
                                geometry::kRadius, this);
    m_title = new QLabel(QStringLiteral("开麦变声"), m_panel);
    m_title->setAlignment(Qt::AlignCenter);
    m_close = new QPushButton(m_panel);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(StyleSheet::closeButton());
    connect(m_close, &QPushButton::clicked, this, [this] {
        // The audio stops at once here, while the destructor may run later, when the event loop
        // carries out the deletion.
        stopPreview();
        close();
    });
    m_separator = new QWidget(m_panel);
    m_separator->setAttribute(Qt::WA_StyledBackground);
    m_separator->setStyleSheet(StyleSheet::fill(Palette::kVoicePreviewSeparator));
    m_tab = new QLabel(QStringLiteral("全部"), m_panel);
    m_tab->setAlignment(Qt::AlignCenter);
    // m_unavailable stays null on a working page and relayout tests it, just as it tests m_grid
    // for the opposite case.
    if (!m_previewing) {
        m_unavailable = new QLabel(QStringLiteral("暂时无法试听，请稍后再试"), m_panel);
        m_unavailable->setAlignment(Qt::AlignCenter);
    }
}

// Creates the widgets of a working preview without final geometry, which relayout supplies. Other
// methods recognise a page without voices by the null pointers and the empty item list.
void VoiceChangerPreview::buildVoices()
{
    m_actionBar = new QWidget(m_panel);
    // relayout's style sheet selects this name, so the white rounded background applies to the bar
    // and not to the widgets inside it.
    m_actionBar->setObjectName(QStringLiteral("voiceChangerActionBar"));
    m_actionBar->setAttribute(Qt::WA_StyledBackground);
    // The floating shadows are sized again on each layout.
    m_actionBar->setGraphicsEffect(shadowOf(m_actionBar, geometry::kFloatShadowBlur,
                                            Palette::kVoicePreviewFloatShadow,
                                            geometry::kFloatShadowOffset));
    m_volumeArea = new QWidget(m_actionBar);
    m_volumeArea->setObjectName(QStringLiteral("voiceChangerVolumeArea"));
    m_volumeArea->setAttribute(Qt::WA_StyledBackground);
    m_volumeIcon = new QLabel(m_volumeArea);
    m_slider = new QSlider(Qt::Horizontal, m_volumeArea);
    // The slider counts in percent, so 200 is a gain of 2.
    m_slider->setRange(0, 200);
    // The value is set before the signal is connected; otherwise building the page would start the
    // volume timer.
    m_slider->setValue(100);
    connect(m_slider, &QSlider::valueChanged, this, &VoiceChangerPreview::onVolumeChanged);
    m_actionButton = new GapIconButton(m_actionBar);
    m_actionButton->setCursor(Qt::PointingHandCursor);
    // The same button applies and ends a voice; the slot decides by m_applyMode.
    connect(m_actionButton, &QPushButton::clicked, this, &VoiceChangerPreview::onStopVoiceClicked);

    m_micHolder = new QWidget(m_panel);
    m_mic = new QLabel(m_micHolder);
    m_micHolder->setGraphicsEffect(shadowOf(m_micHolder, geometry::kFloatShadowBlur,
                                            Palette::kVoicePreviewFloatShadow,
                                            geometry::kFloatShadowOffset));
    m_waveform = new WaveformWidget(m_panel);
    m_waveform->setTheme(WaveformWidget::orangeTheme());
    // The level goes from the capture straight to the waveform, so it shows the microphone and not
    // the processed voice.
    connect(m_audioCapture, &RawAudioCapture::amplitudeChanged, m_waveform,
            &WaveformWidget::setLevel);
    m_hint = new QLabel(QString::fromUtf8(kApplyHint), m_panel);
    m_hint->setAlignment(Qt::AlignCenter);

    m_grid = new QScrollArea(m_panel);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setStyleSheet(VoiceChangerStyle::previewGrid());
    // Created without a parent because setWidget makes the scroll area its owner.
    m_gridContent = new QWidget;
    m_gridContent->setAttribute(Qt::WA_TranslucentBackground);
    m_grid->setWidget(m_gridContent);
    m_grid->viewport()->setAutoFillBackground(false);
    m_gridContent->setAutoFillBackground(false);

    const auto addItem = [this](const QString& name, const char* icon) {
        // The index is taken before the item is appended, so it is the item's own position. The
        // click handler captures this number and not a reference to the local item.
        const int index = int(m_items.size());
        Item item{new QWidget(m_gridContent), nullptr, nullptr, res(icon)};
        item.card = new QPushButton(item.cell);
        item.card->setCursor(Qt::PointingHandCursor);
        item.name = new QLabel(name, item.cell);
        item.name->setAlignment(Qt::AlignCenter);
        connect(item.card, &QPushButton::clicked, this, [this, index] { onPresetClicked(index); });
        m_items.append(item);
        reportExpose(ElementId::TimbreItem, PageId::VoiceChangerPage, {}, timbre(index));
    };
    // The original voice must be item 0: elsewhere item i means preset i - 1, and -1 means no
    // preset.
    addItem(QStringLiteral("原声"), "icon_voice_changer_preview_origin.png");
    for (const VoicePresetParams& preset : kVoicePresets)
        addItem(shortName(preset), "icon_voice_changer_preview_other.png");
}

// Brings a new page in line with the voice changer. The volume is read before setPreset, which
// passes it on to the engine.
void VoiceChangerPreview::readVoiceChanger()
{
    m_selection = presetIndexOf(m_changer.currentPreset());
    setVolumeFromChanger();
    // Without a preset of the voice changer the preview plays the unprocessed voice.
    if (const VoicePresetParams* preset = selectedPreset())
        m_engine->setPreset(preset, m_volume);
    else
        m_engine->reset();
    m_applyMode = !m_changer.isEnabled();
}

void VoiceChangerPreview::setVolumeFromChanger()
{
    // The exact volume is kept and the slider shows it in whole percent: 0.333 puts it at 33.
    m_volume = m_changer.volume();
    if (m_slider) {
        // With its signal on, the slider would call onVolumeChanged, which would replace 0.333 by
        // 0.33 and start the timer.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(std::lround(m_volume * 100)));
    }
}

// Compares addresses and not values, so a copy of a preset is not found. A null pointer gives -1,
// the value for the original voice.
int VoiceChangerPreview::presetIndexOf(const VoicePresetParams* preset) const
{
    for (std::size_t i = 0; i < kVoicePresets.size(); ++i) {
        if (&kVoicePresets[i] == preset)
            return int(i);
    }
    return -1;
}

// Null stands for the original voice, for which m_selection is -1, so callers must test the
// result.
const VoicePresetParams* VoiceChangerPreview::selectedPreset() const
{
    return m_selection >= 0 && m_selection < int(kVoicePresets.size())
               ? &kVoicePresets[std::size_t(m_selection)]
               : nullptr;
}

QPushButton* VoiceChangerPreview::card(int item) const
{
    return item >= 0 && item < m_items.size() ? m_items[item].card : nullptr;
}

// Reads the state from the kind of effect on the card: applySelectionStyle gives unchosen cards an
// opacity effect while the voice changer is on, and the chosen card a shadow. An index without a
// card counts as not dimmed.
bool VoiceChangerPreview::isDimmed(int item) const
{
    QPushButton* button = card(item);
    return button && qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect()) != nullptr;
}

// Selects a voice for the preview; the VoiceChanger gets a preset later, when the user applies it.
// Choosing the original voice is different and clears the VoiceChanger's effect at once.
void VoiceChangerPreview::onPresetClicked(int index)
{
    const int preset = index - 1;
    // This test comes before the next one, so a click on the voice in use is ignored without a
    // toast.
    if (preset == m_selection)
        return;
    if (m_changer.isEnabled()) {
        ToastWidget::show(this, QStringLiteral("请先结束变声，再选择新的音色"), kToastMs);
        return;
    }
    report(ElementId::TimbreItem, timbre(index));
    // Set before the styling calls, which read it.
    m_selection = preset;
    applySelectionStyle();
    updateActionBar();
    if (index == 0) {
        m_engine->reset();
        m_changer.resetAudioEffect();
        m_changer.setEnabled(false);
        writeLog(LogInfo, kTag, "preset reset to original, VoiceChanger disabled");
        return;
    }
    const VoicePresetParams* chosen = selectedPreset();
    // The VoiceChanger still holds this preset, so its volume comes back instead of the default of
    // 100 %.
    if (chosen == m_changer.currentPreset()) {
        setVolumeFromChanger();
        m_applyMode = !m_changer.isEnabled();
        applyActionButton();
        m_engine->setPreset(chosen, m_volume);
        writeLog(LogInfo, kTag, "preset matched: %d, volume=%.2f, enabled=%d", preset,
                 double(m_volume), m_changer.isEnabled() ? 1 : 0);
        return;
    }
    m_volume = 1.0f;
    {
        // Keeps the slider from starting the timer; setPreset below already passes the volume on.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(100);
    }
    m_applyMode = true;
    applyActionButton();
    m_engine->setPreset(chosen, m_volume);
    writeLog(LogInfo, kTag, "preset selected: %d, volume=%.2f", preset, double(m_volume));
}

void VoiceChangerPreview::onVolumeChanged(int value)
{
    m_volume = float(value) / 100.0f;
    // start() on a running timer begins the delay anew, which makes a drag end in a single
    // applyVolume.
    m_volumeTimer->start();
}

// Reads selection and volume when the timer fires, so it uses the latest values even if another
// voice was chosen during the delay. The preview's engine always follows the slider, but the
// VoiceChanger does so just while it is on with the same preset, so a voice under trial does not
// change what others hear.
void VoiceChangerPreview::applyVolume()
{
    if (const VoicePresetParams* preset = selectedPreset()) {
        m_engine->setPreset(preset, m_volume);
        if (m_changer.isEnabled() && m_changer.currentPreset() == preset)
            m_changer.setAudioEffect(preset, m_volume);
    }
    writeLog(LogInfo, kTag, "volume applied: %.2f", double(m_volume));
}

void VoiceChangerPreview::onStopVoiceClicked()
{
    // Selection 2 is reported as 3, the same number a click on its card reports.
    const int timbreId = m_selection >= 0 ? m_selection + 1 : 0;
    if (m_applyMode) {
        report(ElementId::StartTimbre, timbre(timbreId));
        const VoicePresetParams* preset = selectedPreset();
        if (!preset) {
            writeLog(LogError, kTag, "apply clicked but no valid preset selected: %d", m_selection);
            return;
        }
        // enable() takes no preset, so the voice and its volume are handed over before it.
        m_changer.setAudioEffect(preset, m_volume);
        QString error;
        {
            // The lock covers enable() alone and is released before the error is shown or the page
            // closes.
            const std::lock_guard operation(m_changer.operationMutex());
            error = m_changer.enable();
        }
        // On failure the page stays open with selection, volume and preview as they were, so the
        // user can try again.
        if (!error.isEmpty()) {
            writeLog(LogError, kTag, "apply failed, preset=%d, reason=%s", m_selection,
                     qUtf8Printable(error));
            ToastWidget::show(this, error, kToastMs);
            return;
        }
        writeLog(LogInfo, kTag, "applied: preset=%d, volume=%.2f", m_selection, double(m_volume));
        // The preview ends before the success dialog appears, so the user no longer hears their
        // own voice played back.
        stopPreview();
        // The host is fetched before close() because this page is about to be deleted. The dialog
        // becomes the host's child for the same reason.
        QWidget* host = parentWidget();
        close();
        if (host) {
            auto* success = new VoiceChangerSuccessDialog(host);
            success->show();
            success->raise();
        }
        return;
    }
    report(ElementId::EndTimbre, timbre(timbreId));
    m_hint->setText(QString::fromUtf8(kApplyHint));
    writeLog(LogInfo, kTag, "onStopVoiceClicked: stop voice, this=%p, thread=%p, m_previewing=%d",
             static_cast<void*>(this), static_cast<void*>(QThread::currentThread()),
             m_previewing ? 1 : 0);
    // From here on the preview goes on with the unprocessed voice, so the user can pick another
    // one straight away. The button's mode is not touched here; onVoiceChangerEnabledChanged sets
    // it.
    m_engine->reset();
    m_changer.resetAudioEffect();
    m_changer.setEnabled(false);
    m_selection = -1;
    applySelectionStyle();
    updateActionBar();
    writeLog(LogInfo, kTag,
             "voice change stopped, VoiceChanger disabled, preview still active (m_previewing=%d)",
             m_previewing ? 1 : 0);
}

// Follows switches made here or elsewhere, such as by a hotkey. When the voice changer goes on,
// the page takes over its preset and volume, provided the preset is in the built-in table;
// otherwise the selection stays. When it goes off, the selection also stays, so the bar remains
// with its apply button.
void VoiceChangerPreview::onVoiceChangerEnabledChanged(bool enabled)
{
    if (enabled) {
        const int found = presetIndexOf(m_changer.currentPreset());
        if (found >= 0) {
            m_selection = found;
            setVolumeFromChanger();
            m_engine->setPreset(selectedPreset(), m_volume);
        }
        m_applyMode = false;
    } else {
        m_applyMode = true;
        m_engine->reset();
    }
    applySelectionStyle();
    applyActionButton();
    updateActionBar();
    writeLog(LogInfo, kTag, "onVoiceChangerEnabledChanged: enabled=%d, preset=%d", enabled ? 1 : 0,
             m_selection);
}

// Converts design pixels to screen pixels with the scale relayout has set: in a panel 1092 wide
// the unit is 1.5 and 40 becomes 60.
int VoiceChangerPreview::scaled(double n) const
{
    return int(std::lround(n * m_unit));
}

// Gives each card one of three looks: chosen with a glow, dimmed while the voice changer is on and
// other voices can't be picked, or plain. The effects are made anew on each call, as
// setGraphicsEffect deletes the card's previous one.
void VoiceChangerPreview::applySelectionStyle()
{
    const bool changerOn = m_changer.isEnabled();
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        const bool selected = i - 1 == m_selection;
        const QString border = selected ? res("icon_voice_changer_preview_select_bg.png")
                                        : res("icon_voice_changer_preview_unselect_bg.png");
        // 45 is half the card's side of 90, which makes the card a circle.
        item.card->setStyleSheet(VoiceChangerStyle::voiceCard(border, scaled(45)));
        // Lower limits such as this one keep text readable when the scale is small.
        const int nameSize = std::max(10, scaled(16));
        if (selected) {
            item.name->setFont(FontManager::font(FontManager::Medium, nameSize));
            item.name->setStyleSheet(StyleSheet::label(Palette::kChosenOrange));
            item.card->setGraphicsEffect(
                shadowOf(item.card, std::max(4, scaled(15)), Palette::kVoicePreviewChosenGlow, 0));
        } else {
            item.name->setFont(FontManager::font(FontManager::Regular, nameSize));
            item.name->setStyleSheet(
                StyleSheet::label(changerOn ? Palette::kInkMuted : Palette::kInk));
            if (changerOn) {
                auto* dim = new QGraphicsOpacityEffect(item.card);
                dim->setOpacity(0.6);
                item.card->setGraphicsEffect(dim);
            } else {
                // Null removes a glow or dimming left from before.
                item.card->setGraphicsEffect(nullptr);
            }
        }
    }
}

// Dresses the button for applying or ending a voice and sets the hint to match. It reads the
// button's height for the corner radius, so it has to run again after each change of geometry.
void VoiceChangerPreview::applyActionButton()
{
    if (!m_actionButton)
        return;
    struct Look {
        QColor from, to, hoverFrom, hoverTo, pressedFrom, pressedTo;
        const char *icon, *text;
    };
    static constexpr Look kApply{Palette::kVoiceApplyFrom,
                                 Palette::kVoiceApplyTo,
                                 Palette::kVoiceApplyHoverFrom,
                                 Palette::kVoiceApplyHoverTo,
                                 Palette::kVoiceApplyPressedFrom,
                                 Palette::kVoiceApplyPressedTo,
                                 "icon_voice_changer_preview_on.png",
                                 "应用变声"};
    static constexpr Look kStop{Palette::kVoiceStopFrom,
                                Palette::kVoiceStopTo,
                                Palette::kVoiceStopHoverFrom,
                                Palette::kVoiceStopHoverTo,
                                Palette::kVoiceStopPressedFrom,
                                Palette::kVoiceStopPressedTo,
                                "icon_voice_changer_preview_off.png",
                                "结束变声"};
    const Look& look = m_applyMode ? kApply : kStop;
    m_actionButton->setStyleSheet(VoiceChangerStyle::actionButton(
        m_actionButton->height() / 2,
        {look.from, look.to, look.hoverFrom, look.hoverTo, look.pressedFrom, look.pressedTo}));
    m_actionButton->setFont(FontManager::font(FontManager::Medium, std::max(10, scaled(20))));
    const int icon = std::max(12, scaled(20));
    m_actionButton->setIcon(QIcon(loadScaledPixmap(res(look.icon), icon, icon)));
    m_actionButton->setIconSize(QSize(icon, icon));
    m_actionButton->setIconTextGap(std::max(2, scaled(geometry::kIconTextGap)));
    m_actionButton->setText(QString::fromUtf8(look.text));
    if (m_applyMode) {
        m_hint->setText(QString::fromUtf8(kApplyHint));
    } else {
        // The provider is asked on each call, so a changed hotkey shows at the next update.
        // Without a provider or a key the hint stays empty instead of naming no key.
        const QString key = stopHotkeyText() ? stopHotkeyText()() : QString();
        m_hint->setText(key.isEmpty() ? QString() : QString::fromUtf8(kStopHint).arg(key));
    }
}

// Without a preset there is nothing to apply or to set a volume for, so the bar is hidden and the
// microphone stands alone.
void VoiceChangerPreview::updateActionBar()
{
    if (m_actionBar)
        m_actionBar->setVisible(m_selection >= 0);
}

void VoiceChangerPreview::paintEvent(QPaintEvent* event)
{
    OverlayDialog::paintEvent(event);
}

void VoiceChangerPreview::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayout();
    // The cards' radius, the names' size and the glow follow the panel's scale.
    applySelectionStyle();
}

// Computes the panel's size and scale from the window, then places the widgets from design
// coordinates. It runs again on each resize, so fonts, pixmaps and style sheets that depend on the
// scale are set here too.
void VoiceChangerPreview::relayout()
{
    using namespace geometry;
    int w = int(std::lround(width() * kDesignWidth / kWindowWidth));
    int h = int(std::lround(height() * kDesignHeight / kWindowHeight));
    // Shrinks the side that is too long for the design's proportions. A window of 1600 by 700
    // gives 941 by 571, which is too wide, so the width becomes 732. The limit of 1 avoids a
    // division by zero.
    if (double(w) / std::max(h, 1) > kDesignWidth / kDesignHeight)
        w = int(std::lround(h * kDesignWidth / kDesignHeight));
    else
        h = int(std::lround(w * kDesignHeight / kDesignWidth));
    w = std::max(w, kMinWidth);
    h = std::max(h, kMinHeight);
    // Has to be set before the first call of scaled.
    m_unit = w / kDesignWidth;
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    m_panel->setRadius(scaled(kRadius));
    const auto rect = [this](QRect r) {
        return QRect(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
    };

    QFont titleFont = FontManager::font(FontManager::Bold, std::max(10, scaled(18)));
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 105);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_title->setGeometry(0, scaled(kTitleY), w, scaled(kTitleHeight));
    m_close->setGeometry(rect(kClose));
    const int closeIcon = scaled(kCloseIcon);
    m_close->setIcon(QIcon(loadScaledPixmap(res("titlebar_close.png"), closeIcon, closeIcon)));
    m_close->setIconSize(QSize(closeIcon, closeIcon));
    m_separator->setGeometry(0, scaled(kSeparatorY), w, 1);
    m_tab->setGeometry(rect(kTab));
    m_tab->setFont(FontManager::font(FontManager::Medium, std::max(10, scaled(16))));
    m_tab->setStyleSheet(VoiceChangerStyle::tab());
    const QFont small = FontManager::font(FontManager::Regular, std::max(10, scaled(14)));
    if (m_unavailable) {
        m_unavailable->setFont(small);
        m_unavailable->setStyleSheet(StyleSheet::label(Palette::kInkHint));
        const int top = scaled(kSeparatorY) + 1;
        m_unavailable->setGeometry(0, top, w, h - top);
    }
    // The rest deals with widgets from buildVoices, which a page without preview does not have.
    if (!m_grid)
        return;

    const int micTop = scaled(kMicY);
    const int micSide = scaled(kMic);
    // The holder grows by the margin on each side and the microphone moves in by the same amount,
    // so the microphone keeps its place in the panel. At design size the holder is 196 wide.
    const int holderMargin = std::max(kMinHolderMargin, scaled(kFloatShadowBlur));
    m_micHolder->setGeometry((w - micSide) / 2 - holderMargin, micTop - holderMargin,
                             micSide + 2 * holderMargin, micSide + 2 * holderMargin);
    m_mic->setGeometry(holderMargin, holderMargin, micSide, micSide);
    sizeShadow(m_micHolder, holderMargin, scaled(kFloatShadowOffset));
    m_mic->setPixmap(loadScaledPixmap(res("icon_voice_changer_preview_mic.png"), micSide, micSide));
    const QSize wave = m_waveform->sizeHint();
    const int waveBottom = micTop - scaled(kGap);
    // The waveform keeps its own size and hangs above the microphone. It is placed before the
    // grid, whose height is measured from its top edge.
    m_waveform->setGeometry((w - wave.width()) / 2, waveBottom - wave.height(), wave.width(),
                            wave.height());
    m_hint->setFont(small);
    m_hint->setStyleSheet(StyleSheet::label(Palette::kInkHint));
    m_hint->setGeometry(0, scaled(kHintY), w, scaled(kHintHeight));

    const int gridTop = scaled(kGridTop);
    m_grid->setGeometry(0, gridTop, w, std::max(0, m_waveform->y() - scaled(kGap) - gridTop));
    // Division rounded up: 5 items fill 1 row, 7 items need 2.
    const int rows = int((m_items.size() + kColumns - 1) / kColumns);
    m_gridContent->setFixedSize(
        w - 4, scaled(rows * kRowContent + (rows - 1) * kRowSpacing + kContentPad));
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        const int column = i % kColumns;
        const int row = i / kColumns;
        item.cell->setGeometry(scaled(kCellLeft + kCellStep * column), scaled(kRowStep * row),
                               scaled(kCellWidth), scaled(kCellHeight));
        item.card->setGeometry(rect(kCard));
        const int cardIcon = scaled(kCardIcon);
        item.card->setIcon(QIcon(loadScaledPixmap(item.icon, cardIcon, cardIcon)));
        item.card->setIconSize(QSize(cardIcon, cardIcon));
        item.name->setGeometry(rect(kName));
    }

    const QSize bar(scaled(kBar.width()), scaled(kBar.height()));
    // The bar is centred on the microphone, which fills the gap in its middle. At design size the
    // volume area ends at 159 and the button begins at 279, while the microphone covers 168 to
    // 268.
    m_actionBar->setGeometry((w - bar.width()) / 2, micTop + micSide / 2 - bar.height() / 2,
                             bar.width(), bar.height());
    sizeShadow(m_actionBar, scaled(kFloatShadowBlur), scaled(kFloatShadowOffset));
    // Half the height as radius gives fully round ends.
    m_actionBar->setStyleSheet(
        StyleSheet::card(Palette::kWhite, bar.height() / 2, "QWidget#voiceChangerActionBar"));
    m_volumeArea->setGeometry(rect(kVolumeArea));
    m_volumeArea->setStyleSheet(StyleSheet::card(Palette::kVoicePreviewVolumeBg,
                                                 m_volumeArea->height() / 2,
                                                 "QWidget#voiceChangerVolumeArea"));
    const int iconSide = scaled(kVolumeIcon);
    m_volumeIcon->setGeometry(scaled(kVolumeIconX), (m_volumeArea->height() - iconSide) / 2,
                              iconSide, iconSide);
    m_volumeIcon->setPixmap(
        loadScaledPixmap(res("icon_voice_changer_preview_volume.png"), iconSide, iconSide));
    const QSize slider(scaled(kSlider.width()), scaled(kSlider.height()));
    m_slider->setGeometry(scaled(kSliderX), (m_volumeArea->height() - slider.height()) / 2,
                          slider.width(), slider.height());
    const double s = w / kSliderScaleWidth;
    // The limits keep the slider usable in a small panel. At a width of 728, 3 * s is about 1.9,
    // which gives a groove of 2.
    const int groove = std::max(2, int(std::lround(3 * s)));
    const int handle = std::max(8, slider.height());
    m_slider->setStyleSheet(VoiceChangerStyle::volumeSlider(groove, handle));
    const QSize button(scaled(kButton.width()), scaled(kButton.height()));
    m_actionButton->setGeometry(bar.width() - scaled(kButtonRight) - button.width(),
                                (bar.height() - button.height()) / 2, button.width(),
                                button.height());
    m_micHolder->raise();
    // Comes after the button's geometry because the corner radius is taken from its new height.
    applyActionButton();
}

}
