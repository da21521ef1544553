#pragma once

#include "login/OAuthFlow.h"
#include "ui/page/BaseWidget.h"

#include <QPointer>
#include <QRect>

#include <array>

class HiDpiCheckBox;
class HiDpiInputBackground;
class InvitationPageBackground;
class LoadingWidget;
class LoginWebDialog;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class WebView2Widget;

namespace lumiaro {

/// The sign-in page of the host window: the two messengers' web sign-in, the agreement and
/// remember-me boxes, and the invitation-code page that slides in when the server asks for one.
/// While it shows, the host window is held at 1280 x 720. It ends in `loginSuccess` once the
/// session is established, or `loginCancel` when the user closes it.
class LoginWindow : public BaseWidget {
    Q_OBJECT
public:
    static constexpr int kAuthTypeParlex = 1;
    static constexpr int kAuthTypeYQ = 2;
    static constexpr int kAuthTypeInviteCode = 5;
    static constexpr int kInvitationGroupCount = 3;

    /// `initialMessage`, when not empty, is shown over the page as it opens.
    explicit LoginWindow(const QString& initialMessage, QWidget* parent = nullptr);
    ~LoginWindow() override;

    PageId pageId() const override { return PageId::LoginPage; }

    void lockHostWindow();
    void unlockHostWindow();
    /// Asks for the agreement with a toast while it is unchecked.
    bool ensureAgreementAccepted();
    /// Exchanges a messenger's code, or an invitation code, for a session.
    void doAuth(int authType, const QString& code);
    void finishLogin(bool success, const QString& message);

    void showInvitationPage();
    void hideInvitationPage();
    bool isInvitationPageShowing() const { return m_invitationShowing; }

    /// The open sign-in dialog of a messenger, if any.
    LoginWebDialog* oauthDialog(login::Messenger messenger) const;
    /// Whether the page shows that a messenger's sign-in page is on its way.
    bool isOpeningSignInPage() const { return !m_opening.isNull(); }

    /// The recruitment groups' numbers, in display order.
    static const std::array<QString, kInvitationGroupCount>& invitationGroups();

signals:
    void loginSuccess();
    void loginCancel();

public slots:
    void onParlexLogin();
    void onYQLogin();
    void onYQUrlChanged(const QUrl& url);
    void onParlexUrlChanged(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// One messenger's sign-in in flight.
    struct OAuthState {
        QPointer<LoginWebDialog> dialog;
        QPointer<WebView2Widget> webView;
        QString expectedState;
    };

    void buildUi();
    void buildForm();
    void buildInvitationPage();
    void setupCaptionButtons();
    void applyFormPictures();
    void layoutLoginForm();
    void layoutInvitationPage();
    void placeRow(QLabel* label, HiDpiCheckBox* box, int y);
    void onRememberToggled(bool checked);
    void showInitialMessage();
    void onAuthFinished(bool ok, int code);

    void startOAuth(login::Messenger messenger);
    void startYQOAuth();
    void startParlexOAuth();
    void onOAuthUrlChanged(login::Messenger messenger, const QUrl& url);
    void closeOAuthDialog(login::Messenger messenger);
    /// From the click until the messenger's page has loaded or its dialog has closed.
    void showOpening();
    void hideOpening();
    /// Opens an agreement in the browser, or tells the user where to read it without one.
    void openAgreementLink(const QString& link);
    OAuthState& oauth(login::Messenger messenger);
    QPushButton* signInButton(login::Messenger messenger) const;

    void submitInvitationCode();
    void cancelInvitationCode();
    void openRecruitmentSurvey();
    void copyGroupNumber(int index);
    void showGroupQrPopup(int index);
    void slidePages(QWidget* leaving, QGraphicsOpacityEffect* leavingOpacity, QWidget* coming,
                    QGraphicsOpacityEffect* comingOpacity, bool forward);

    int R(int designPixels) const;
    int P(double designPixels) const;

    QPointer<LoadingWidget> m_loading;
    QPointer<LoadingWidget> m_opening;
    QWidget* m_loginWidget = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loginFormWidget = nullptr;
    InvitationPageBackground* m_invitationPage = nullptr;
    QLabel* m_labelAppIcon = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_buttonParlexLogin = nullptr;
    QPushButton* m_buttonRefreshYQ = nullptr;
    HiDpiCheckBox* m_checkAgreement = nullptr;
    QLabel* m_labelAgreement = nullptr;
    HiDpiCheckBox* m_checkRemember = nullptr;
    QLabel* m_labelRemember = nullptr;
    QLabel* m_labelSupportGames = nullptr;
    std::array<QLabel*, 4> m_gameIcons{};

    QLabel* m_inviteTitle = nullptr;
    QLabel* m_inviteGuideTitle = nullptr;
    QLabel* m_inviteStep1Title = nullptr;
    QLabel* m_inviteStep2Title = nullptr;
    QLabel* m_inviteSurveyCaption = nullptr;
    QLabel* m_inviteGuideHint = nullptr;
    HiDpiInputBackground* m_inviteInputBackground = nullptr;
    QLineEdit* m_inviteCode = nullptr;
    QPushButton* m_inviteConfirm = nullptr;
    QPushButton* m_inviteBack = nullptr;
    QPushButton* m_inviteSurvey = nullptr;
    std::array<QLabel*, kInvitationGroupCount> m_inviteGroups{};
    std::array<QPushButton*, kInvitationGroupCount> m_inviteQrButtons{};
    std::array<QPushButton*, kInvitationGroupCount> m_inviteCopyButtons{};
    QLabel* m_inviteQrPopup = nullptr;
    QLabel* m_inviteQrImage = nullptr;

    QPushButton* m_btnMinimize = nullptr;
    QPushButton* m_btnClose = nullptr;

    bool m_hostLocked = false;
    bool m_hostWasMaximized = false;
    QRect m_savedHostGeometry;
    bool m_loginFinished = false;

    OAuthState m_yq;
    OAuthState m_parlex;

    QGraphicsOpacityEffect* m_formOpacity = nullptr;
    QGraphicsOpacityEffect* m_invitationOpacity = nullptr;
    bool m_invitationShowing = false;
    QString m_initialMessage;
    QPointer<LoginWebDialog> m_surveyDialog;
};

}
