#pragma once

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

/// Where the passport card was opened from; it travels with the card's reports.
enum PassportSource { PassportFromOnboarding = 1, PassportFromRoomScene = 2 };

/// The passport card: how the character should address the user, their gender and minor mode.
/// Confirming saves them in the user's profile; `passportFinished` follows once the server took it.
class PassportInfoWidget : public QWidget {
    Q_OBJECT
public:
    /// `UserInfo` gender codes.
    enum Gender { Undisclosed = 0, Male = 1, Female = 2 };

    PassportInfoWidget(QWidget* parent, int source);

    /// Fills the nickname field with `name` when it is a valid nickname.
    void setDefaultNickname(const QString& name);
    void selectGender(int gender);
    /// The field's text, trimmed.
    QString nickname() const;
    bool isMinorModeOn() const { return m_minorModeOn; }

    QLineEdit* nicknameField() const { return m_nameInput; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* genderButton(int gender) const;
    QPushButton* minorToggle() const { return m_minorToggle; }

signals:
    void passportFinished();

public slots:
    void onConfirmClicked();

protected:
    /// A press on the confirm button while it is disabled says what is still missing.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// The pictures of the first paint, read on workers while the card is built.
    void prefetchFirstPictures();
    void buildGenderRow();
    void buildConfirmButton();
    void buildNicknameField();
    void initMinorMode();
    void onMinorToggleClicked();
    void setMinorMode(bool on);
    void relayout();
    void layoutMinorMode();
    /// The pictures are scaled to the device pixels of the card as shown: a hidden card, whose
    /// size is not final, scales them when it shows or paints.
    void refreshPictures();
    void refreshGenderButtons();
    void refreshMinorToggle();
    void refreshConfirmPicture();
    void refreshConfirmButton();
    void submit();
    void onSubmitFailed(int code, const QString& message);

    /// Whether the card, at the ratio of its screen or its parent's, may outgrow the design-size
    /// picture, so that the double-size one is read from the start.
    bool largeCardExpected() const;
    /// The picture to scale to `device` pixels: the design-size one when it covers them, else the
    /// double-size one, read from the start where it was expected and otherwise the first time it
    /// is needed.
    const QPixmap& cardPicture(QSize device);
    void decodeLargeCard();
    void takeLargeCard();

    /// The card's picture at its design size, decoded away from the GUI thread while the page is
    /// laid out and taken at its first paint.
    QFuture<QImage> m_cardDecoding;
    QPixmap m_cardImage;
    /// At twice the design size, for a card wider or taller on the device than the design.
    QFuture<QImage> m_largeCardDecoding;
    QPixmap m_largeCardImage;
    bool m_largeCardRequested = false;
    /// Read from construction on, for the first paint to wait for.
    bool m_largeCardFromStart = false;
    /// The last paint showed the small picture scaled up while the large one was read.
    bool m_paintedSoftCard = false;
    QPixmap m_scaledCard;
    qint64 m_scaledCardSource = 0;
    QWidget* m_genderRow = nullptr;
    QPushButton* m_male = nullptr;
    QPushButton* m_female = nullptr;
    QPushButton* m_undisclosed = nullptr;
    QPushButton* m_confirm = nullptr;
    QLineEdit* m_nameInput = nullptr;
    QLabel* m_minorBackground = nullptr;
    QWidget* m_minorContainer = nullptr;
    QLabel* m_minorTitle = nullptr;
    QLabel* m_minorDescription = nullptr;
    QPushButton* m_minorToggle = nullptr;
    int m_gender = Undisclosed;
    bool m_genderChosen = false;
    bool m_minorModeOn = false;
    bool m_picturesCurrent = false;
    /// A submission is on its way to the server.
    bool m_submitting = false;
    int m_source;
};
