#pragma once

#include "vision/replay/RecordedSession.h"
#include "vision/replay/ReplayRoom.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

class DebugWavUplink;
class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace lumiaro::vision {

/// The internal replay tool: recorded or chosen material sent into the room as if a game session
/// ran, so that the companion's side can be evaluated without playing. It covers the left 60 % of
/// its parent. GUI thread.
class PlaybackEvaluationDialog : public QWidget {
    Q_OBJECT

public:
    PlaybackEvaluationDialog(QWidget* parent, ReplayRoomSource room);
    ~PlaybackEvaluationDialog() override;

    /// Sends one JPEG as a replay image of the current session; false, with a toast, when it
    /// cannot go.
    bool uploadJpegBytes(const QByteArray& jpeg);
    bool uploadImageFile(const QString& path);
    /// A new session id and start time for the uploads that follow.
    void startGameSession();
    /// What the file dialogs choose: the image of the single upload, and the folder of JPEG
    /// images, sent in name order.
    void setSingleImage(const QString& path);
    void setImageDirectory(const QString& path);
    void setCustomVideo(const QString& path);
    void setSessionDirectory(const QString& path);
    /// Sends one frame of the recording's voice into the room's chat stream, with the clips due.
    void sendVoiceFrame(const QByteArray& pcm, qlonglong startMs);
    /// Ends the video replay and resets its card.
    void stopCustomVideo();

    const QString& gameSessionId() const { return m_gameSessionId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Section {
        QWidget* card = nullptr;
        QLabel* title = nullptr;
        QLabel* path = nullptr;
        QList<QPushButton*> buttons;
    };

    Section makeSection(const QString& name, const QString& title, const QString& emptyPath,
                        const QStringList& buttons);
    void fitToParent();
    void relayout();
    void showPath(Section& section, const QString& path);
    void toast(const QString& text);

    void chooseImage();
    void uploadSingleImage();
    void chooseDirectory();
    void startImageReplay();
    void uploadNextImage();
    void stopImageReplay();

    void chooseSessionDirectory();
    void startOrResumeRecording();
    bool startVoicePlayback(const QByteArray& pcm);
    void uploadPendingAqImages(const QByteArray& pcm, qlonglong startMs);
    void onPlaybackFinished();
    void pauseRecording();
    void stopRecording();
    void onClockTick();
    void updateClockLabel();
    void updateRecordingButtons();

    void chooseCustomVideo();
    void startCustomVideoUpload();
    void onVideoFrameChanged(const QVideoFrame& frame);
    void showClock(qint64 positionMs);

    ReplayRoomSource m_room;
    QWidget* m_panel = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_gameIdLabel = nullptr;
    QLineEdit* m_gameId = nullptr;
    QLabel* m_sessionLabel = nullptr;
    QLabel* m_clockLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    Section m_recording;
    Section m_customVideo;
    Section m_multiImage;
    Section m_singleImage;

    QString m_gameSessionId;
    qint64 m_sessionStartMs = 0;
    QString m_singleImagePath;
    bool m_singleUploadInFlight = false;
    QString m_imageDirectory;
    QStringList m_imageFiles;
    int m_nextImageIndex = 0;
    /// Images of the current folder run that went out.
    int m_imagesSent = 0;
    QTimer m_imageTimer;

    QString m_sessionDirectory;
    QList<QaClip> m_qaClips;
    int m_nextClipIndex = 0;
    QList<AqImage> m_aqImages;
    int m_nextAqImageIndex = 0;
    DebugWavUplink* m_wavUplink = nullptr;
    QTimer m_clockTimer;
    bool m_stoppedByUser = true;

    QString m_customVideoPath;
    qint64 m_nextSampleMs = 0;
    bool m_videoUploading = false;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
};

}
