// The messengers' web sign-in of the login page.
#include "core/log/Log.h"
#include "login/LoginWebDialog.h"
#include "login/LoginWindow.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/toast/ToastWidget.h"
#include "ui/web/WebView2Widget.h"

#include <QPushButton>
#include <QUrlQuery>

namespace lumiaro {
namespace {

using login::Messenger;
using Kind = login::RedirectVerdict::Kind;

constexpr char kTag[] = "Login";
constexpr int kToastMs = 3000;
constexpr char kOpeningText[] = "正在打开登录页面...";

/// The texts of one messenger's flow, as its log lines and the user see them.
struct FlowTexts {
    // `opening`, `urlChanged`, `redirect`, `parameter` and `mismatch` are used as printf formats,
    // so their %s placeholders must match the arguments at the call in number and order: name then
    // value, expected then actual. The others are plain text.
    const char* starting;
    const char* title;
    const char* opening;
    const char* urlChanged;
    const char* redirect;
    const char* parameter;
    const char* noCode;
    const char* mismatch;
    const char* error;
};

// Initialised by position, so the strings must follow the order of the fields in FlowTexts.
constexpr FlowTexts kYQTexts{
    "启动YQ登录",
    "YQ登录",
    "YQ登录: 打开授权页面 %s",
    "YQ WebView URL变化: %s",
    "YQ登录重定向URL: %s",
    "YQ登录URL参数: %s=%s",
    "YQ登录: 没有 code 参数，忽略",
    "YQ登录state不匹配: 期望 %s 实际 %s",
    "YQ登录出错，请重试",
};
constexpr FlowTexts kParlexTexts{
    "启动语链登录",
    "语链登录",
    "语链登录: 打开授权页面 %s",
    "语链 WebView URL变化: %s",
    "语链登录重定向URL: %s",
    "语链登录URL参数: %s=%s",
    "语链登录: 已到达产品站点但没有 code 参数，忽略",
    "语链登录state不匹配: 期望 %s 实际 %s",
    "语链登录出错，请重试",
};

// Like the other helpers that choose by messenger, it treats everything but YQ as Parlex; a third
// messenger would need a branch in each.
const FlowTexts& textsOf(Messenger messenger)
{
    return messenger == Messenger::YQ ? kYQTexts : kParlexTexts;
}

int authTypeOf(Messenger messenger)
{
    return messenger == Messenger::YQ ? LoginWindow::kAuthTypeYQ : LoginWindow::kAuthTypeParlex;
}

// Taken from the Parlex return address, yet used to judge the redirects of both messengers.
QString productHost()
{
    return login::endpointsFor(Messenger::Parlex).redirect.host();
}

}

void LoginWindow::onYQLogin()
{
    if (!ensureAgreementAccepted())
        return;
    writeLog(LogInfo, kTag, "%s", kYQTexts.starting);
    // Stays disabled until the dialog finishes or startOAuth finds a setting missing; both paths
    // enable it again.
    m_buttonRefreshYQ->setEnabled(false);
    showOpening();
    startYQOAuth();
}

void LoginWindow::onParlexLogin()
{
    if (!ensureAgreementAccepted())
        return;
    writeLog(LogInfo, kTag, "%s", kParlexTexts.starting);
    m_buttonParlexLogin->setEnabled(false);
    showOpening();
    startParlexOAuth();
}

void LoginWindow::startYQOAuth()
{
    startOAuth(Messenger::YQ);
}

void LoginWindow::startParlexOAuth()
{
    startOAuth(Messenger::Parlex);
}

LoginWindow::OAuthState& LoginWindow::oauth(Messenger messenger)
{
    return messenger == Messenger::YQ ? m_yq : m_parlex;
}

LoginWebDialog* LoginWindow::oauthDialog(Messenger messenger) const
{
    return messenger == Messenger::YQ ? m_yq.dialog.data() : m_parlex.dialog.data();
}

QPushButton* LoginWindow::signInButton(Messenger messenger) const
{
    return messenger == Messenger::YQ ? m_buttonRefreshYQ : m_buttonParlexLogin;
}

// Runs one attempt: closes the messenger's previous dialog, draws a new state, opens the
// authorization page and leaves the rest to the signals. onOAuthUrlChanged decides the outcome,
// and the finished handler cleans up however the dialog closes.
void LoginWindow::startOAuth(Messenger messenger)
{
    closeOAuthDialog(messenger);
    // A page without its address or its way back could never finish: say what is missing.
    if (const std::string missing = login::missingSettings(messenger); !missing.empty()) {
        writeLog(LogWarning, kTag, "%s", missing.c_str());
        hideOpening();
        ToastWidget::show(this, QString::fromStdString(missing), kToastMs);
        signInButton(messenger)->setEnabled(true);
        return;
    }
    OAuthState& flow = oauth(messenger);
    // Stored with the flow because the redirect that comes back is judged against this attempt's
    // value.
    flow.expectedState = login::drawState();
    const QUrl url =
        login::authorizationUrl(messenger, login::endpointsFor(messenger), flow.expectedState);

    auto* dialog = new LoginWebDialog(QString::fromUtf8(textsOf(messenger).title), window());
    flow.dialog = dialog;
    flow.webView = dialog->webView();
    WebView2Widget* view = dialog->webView();
    connect(view, &WebView2Widget::urlChanged, this,
            messenger == Messenger::YQ ? &LoginWindow::onYQUrlChanged
                                       : &LoginWindow::onParlexUrlChanged);
    // The view is captured to tell attempts apart: a late signal from an earlier dialog must not
    // remove the loading notice of the current one.
    connect(view, &WebView2Widget::navigationCompleted, this, [this, messenger, view] {
        if (oauth(messenger).webView == view)
            hideOpening();
    });
    connect(dialog, &QDialog::finished, this, [this, messenger, dialog] {
        OAuthState& state = oauth(messenger);
        // Clears the flow only if it still belongs to this dialog, so an old one cannot wipe the
        // state of its successor.
        if (state.dialog == dialog) {
            state.webView.clear();
            state.dialog.clear();
            hideOpening();
        }
        // Deferred, because the dialog is still emitting the signal that runs this handler.
        dialog->deleteLater();
        signInButton(messenger)->setEnabled(true);
    });
    writeLog(LogInfo, kTag, textsOf(messenger).opening, qUtf8Printable(url.toString()));
    // Navigation starts after the signals are connected, so the first address change is not
    // missed.
    view->navigate(url);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void LoginWindow::showOpening()
{
    if (!m_opening)
        m_opening = LoadingWidget::showOn(this, QString::fromUtf8(kOpeningText));
    // Painted at once: the first start of the web engine holds the event loop for a moment.
    if (m_opening)
        m_opening->repaint();
}

// Forgets the notice before closing it, so anything that runs during the close already finds none.
// Calling it without a notice does nothing.
void LoginWindow::hideOpening()
{
    if (LoadingWidget* opening = m_opening) {
        m_opening.clear();
        opening->close();
        opening->deleteLater();
    }
}

// Closing a visible dialog runs the finished handler before this returns, so the flow's dialog and
// view are already cleared when the caller goes on.
void LoginWindow::closeOAuthDialog(Messenger messenger)
{
    if (LoginWebDialog* dialog = oauth(messenger).dialog)
        dialog->close();
}

void LoginWindow::onYQUrlChanged(const QUrl& url)
{
    onOAuthUrlChanged(Messenger::YQ, url);
}

void LoginWindow::onParlexUrlChanged(const QUrl& url)
{
    onOAuthUrlChanged(Messenger::Parlex, url);
}

// Called for every address the sign-in page moves to. Most verdicts that do not concern the return
// address leave the dialog open; an accepted code or a wrong state ends the attempt.
void LoginWindow::onOAuthUrlChanged(Messenger messenger, const QUrl& url)
{
    const FlowTexts& texts = textsOf(messenger);
    const QByteArray shown = login::urlForLog(url).toUtf8();
    writeLog(LogInfo, kTag, texts.urlChanged, shown.constData());
    OAuthState& flow = oauth(messenger);
    // A report from a dialog that has closed meanwhile: one dialog, one authentication.
    if (!flow.webView || sender() != flow.webView.data())
        return;
    const login::RedirectVerdict verdict =
        login::judgeRedirect(url, productHost(), flow.expectedState);
    if (verdict.kind == Kind::ElsewhereStill)
        return;
    // The dialog stays open here, so the user can carry on in the page.
    if (verdict.kind == Kind::NoCode) {
        writeLog(LogInfo, kTag, "%s", texts.noCode);
        return;
    }
    writeLog(LogInfo, kTag, texts.redirect, shown.constData());
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The code is what signs the user in, so its value is left out of the parameter log.
        if (name != QLatin1String("code"))
            writeLog(LogInfo, kTag, texts.parameter, qUtf8Printable(name), qUtf8Printable(value));
    }
    if (verdict.kind == Kind::Accepted) {
        // Closed before authenticating: this clears the flow's view, so further address reports
        // from the page are dropped above and the code is submitted once. `verdict` is a local
        // value and outlives the dialog.
        closeOAuthDialog(messenger);
        doAuth(authTypeOf(messenger), verdict.code);
        return;
    }
    // What remains is a state that does not match. The code is not used, and closing the dialog
    // enables the sign-in button for another try.
    writeLog(LogWarning, kTag, texts.mismatch, qUtf8Printable(flow.expectedState),
             qUtf8Printable(verdict.state));
    ToastWidget::show(this, QString::fromUtf8(texts.error), kToastMs);
    closeOAuthDialog(messenger);
}

}
