#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

namespace lumiaro {

/// After a voice was applied: the game must hear the virtual cable as its microphone. A card with
/// the confirmation, the path through the game's settings and an example screenshot that a click
/// enlarges. Deletes itself when closed.
class VoiceChangerSuccessDialog : public OverlayDialog {
    Q_OBJECT

public:
    static constexpr const char* kGuidePicture =
        ":/Lumiaro/resources/icon_voice_changer_success_guide.png";

    explicit VoiceChangerSuccessDialog(QWidget* parent);

    void setTitle(const QString& text);
    void setSubtitle(const QString& text);
    void setHint(const QString& text);
    /// The name of the game's setting in the path; lays out again when it changes.
    void setSettingItemName(const QString& name);
    QString settingItemName() const { return m_settingItemName; }

    QWidget* panel() const { return m_panel; }
    QLabel* guideImage() const { return m_guide; }
    QWidget* previewOverlay() const { return m_overlay; }
    QPushButton* confirmButton() const { return m_confirm; }
    /// The path as the user reads it, without its markup.
    QString plainPath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void layoutOverlay();

    QWidget* m_panel;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_hint;
    QLabel* m_tipIcon;
    QLabel* m_stepsTitle;
    QLabel* m_guide;
    QLabel* m_path;
    QLabel* m_footnote;
    QPushButton* m_confirm;
    QWidget* m_overlay;
    QLabel* m_overlayImage;
    QString m_settingItemName = QStringLiteral("输入设备");
};

/// The same card with the mouth substitute's words. It lives exactly as long as its dialog, which
/// it does not show.
class MouthSubstituteGuideDialog : public QObject {
    Q_OBJECT

public:
    explicit MouthSubstituteGuideDialog(QObject* parent);
    VoiceChangerSuccessDialog* dialog() const { return m_dialog; }

private:
    QPointer<VoiceChangerSuccessDialog> m_dialog;
};

}
