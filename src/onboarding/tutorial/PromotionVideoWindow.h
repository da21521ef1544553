#pragma once

#include "ui/page/BaseWidget.h"

#include <QMediaPlayer>

class QAudioOutput;
class QPushButton;
class QTemporaryFile;
class QVideoWidget;

/// Plays the built-in promotion video with a skip button over its bottom-right corner. Emits
/// `finished` once: at the end of the video, on a playback error, on skip or when closed; from
/// then on nothing plays.
class PromotionVideoWindow : public lumiaro::BaseWidget {
    Q_OBJECT
public:
    static constexpr const char* kVideoResource = ":/Lumiaro/resources/video/pv_resource.mp4";
    static constexpr int kSkipDelayMs = 500;
    /// The overlay's top-left corner, in from the page's bottom-right corner.
    static constexpr QPoint kSkipInset{112, 72};

    explicit PromotionVideoWindow(QWidget* parent = nullptr);
    ~PromotionVideoWindow() override;

    PageId pageId() const override { return PageId::NewUserGuidePage; }

    bool isFinished() const { return m_finished; }
    QMediaPlayer* player() const { return m_player; }
    QWidget* skipOverlay() const { return m_skipOverlay; }
    QPushButton* skipButton() const { return m_skipButton; }
    /// How long the video plays before the skip button shows; a test shortens it.
    void setSkipDelayMs(int ms) { m_skipDelayMs = ms; }

signals:
    void finished();

public slots:
    void onSkipClicked();
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onPlaybackError();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildSkipOverlay();
    void setUpPlayer();
    bool exportToTemporaryFile();
    void onPlaybackStateChanged(QMediaPlayer::PlaybackState state);
    void complete();
    void positionSkipOverlay();
    void stopFilteringWindow();
    void closeSkipOverlay();

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audioOutput = nullptr;
    QVideoWidget* m_videoView;
    QPushButton* m_skipButton = nullptr;
    QWidget* m_skipOverlay = nullptr;
    QTemporaryFile* m_temporaryCopy = nullptr;
    QWidget* m_filteredWindow = nullptr;
    bool m_finished = false;
    int m_skipDelayMs = kSkipDelayMs;
};
