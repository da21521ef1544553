#include "login/OAuthFlow.h"

#include "sdk/services/ServiceSettings.h"

#include <QRandomGenerator64>
#include <QUrlQuery>

namespace lumiaro::login {
namespace {

QString setting(const std::shared_ptr<const ServiceSettings>& settings, const char* path)
{
    return QString::fromStdString(settings->text(path));
}

/// Every character but the unreserved ones as %XX.
QString encodedInFull(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

}

OAuthEndpoints endpointsFor(Messenger messenger)
{
    const auto settings = ServiceSettings::current();
    const QUrl product(setting(settings, "sites/product"));
    if (messenger == Messenger::YQ) {
        QUrl redirect = product;
        redirect.setPath(QStringLiteral("/yqcallback"));
        return {QUrl(setting(settings, "sign_in/yq/page")),
                setting(settings, "sign_in/yq/client_id"), redirect};
    }
    return {QUrl(setting(settings, "sign_in/parlex/page")),
            setting(settings, "sign_in/parlex/client_id"), product.adjusted(QUrl::RemovePath)};
}

std::string missingSettings(Messenger messenger)
{
    const auto settings = ServiceSettings::current();
    if (messenger == Messenger::YQ)
        return settings->whatIsMissing(
            {"sign_in/yq/page", "sign_in/yq/client_id", "sites/product"});
    return settings->whatIsMissing(
        {"sign_in/parlex/page", "sign_in/parlex/client_id", "sites/product"});
}

QString drawState()
{
    return QString::number(QRandomGenerator64::global()->generate(), 16);
}

QUrl authorizationUrl(Messenger messenger, const OAuthEndpoints& endpoints, const QString& state)
{
    QUrl url = endpoints.authorizePage;
    const QString redirect = endpoints.redirect.toString(QUrl::FullyEncoded);
    if (messenger == Messenger::YQ) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("client_id"), endpoints.clientId);
        query.addQueryItem(QStringLiteral("redirect_uri"), redirect);
        query.addQueryItem(QStringLiteral("state"), state);
        url.setQuery(query);
        return url;
    }
    // Written by hand: QUrlQuery would decode the colon and slashes of the address again.
    const QString query =
        QStringLiteral("appid=%1&redirect_uri=%2&response_type=code"
                       "&scope=web_login&state=%3")
            .arg(encodedInFull(endpoints.clientId), encodedInFull(redirect), encodedInFull(state));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QString urlForLog(const QUrl& url)
{
    QUrl shown = url;
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("code"))) {
        query.removeAllQueryItems(QStringLiteral("code"));
        shown.setQuery(query);
    }
    return shown.toDisplayString();
}

RedirectVerdict judgeRedirect(const QUrl& url, const QString& productHost,
                              const QString& expectedState)
{
    RedirectVerdict verdict;
    if (productHost.isEmpty() || url.host() != productHost)
        return verdict;
    const QUrlQuery query(url);
    verdict.code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    verdict.state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (verdict.code.isEmpty())
        verdict.kind = RedirectVerdict::Kind::NoCode;
    else if (!expectedState.isEmpty() && verdict.state == expectedState)
        verdict.kind = RedirectVerdict::Kind::Accepted;
    else
        verdict.kind = RedirectVerdict::Kind::StateMismatch;
    return verdict;
}

}
