#include "login/OAuthFlow.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using lumiaro::login::authorizationUrl;
using lumiaro::login::judgeRedirect;
using lumiaro::login::Messenger;
using lumiaro::login::OAuthEndpoints;
using lumiaro::login::urlForLog;
using Kind = lumiaro::login::RedirectVerdict::Kind;

TEST(OAuthFlow, YQTakesTheRedirectAsTextAndParlexEncodesItInFull)
{
    const OAuthEndpoints yq{QUrl("https://localhost:7443/oauth/authorize"), "436517905",
                            QUrl("https://127.0.0.1:7444/yqcallback")};
    EXPECT_EQ(authorizationUrl(Messenger::YQ, yq, "9f3a").toString(QUrl::FullyEncoded),
              "https://localhost:7443/oauth/authorize?response_type=code&client_id=436517905"
              "&redirect_uri=https://127.0.0.1:7444/yqcallback&state=9f3a");

    const OAuthEndpoints parlex{QUrl("https://localhost:7443/connect/qr"), "px4d1f6b0e93c2a758",
                                QUrl("https://127.0.0.1:7444")};
    EXPECT_EQ(authorizationUrl(Messenger::Parlex, parlex, "1c").toString(QUrl::FullyEncoded),
              "https://localhost:7443/connect/qr?appid=px4d1f6b0e93c2a758"
              "&redirect_uri=https%3A%2F%2F127.0.0.1%3A7444&response_type=code&scope=web_login"
              "&state=1c");
}

TEST(OAuthFlow, EachSignInDrawsItsOwnState)
{
    const QString first = lumiaro::login::drawState();
    EXPECT_NE(first, lumiaro::login::drawState());
    bool hex = false;
    first.toULongLong(&hex, 16);
    EXPECT_TRUE(hex) << first.toStdString();
    EXPECT_EQ(first, first.toLower());
}

TEST(OAuthFlow, OnlyAFreshCodeOnTheProductSiteWithTheDrawnStateIsAccepted)
{
    const struct {
        const char* url;
        Kind kind;
    } cases[] = {
        {"https://localhost:7443/oauth/authorize?code=abc&state=s1", Kind::ElsewhereStill},
        {"https://127.0.0.1.evil.test/?code=abc&state=s1", Kind::ElsewhereStill},
        {"https://127.0.0.1:7444/?error=access_denied&state=s1", Kind::NoCode},
        {"https://127.0.0.1:7444/yqcallback?code=&state=s1", Kind::NoCode},
        {"https://127.0.0.1:7444/?code=abc&state=s0", Kind::StateMismatch},
        {"https://127.0.0.1:7444/?code=abc", Kind::StateMismatch},
        {"https://127.0.0.1:7444/?code=abc&state=s1x", Kind::StateMismatch},
        {"https://127.0.0.1:7444/yqcallback?code=abc&state=s1", Kind::Accepted},
    };
    for (const auto& [url, kind] : cases)
        EXPECT_EQ(judgeRedirect(QUrl(url), "127.0.0.1", "s1").kind, kind) << url;
    EXPECT_EQ(judgeRedirect(QUrl("https://127.0.0.1/?code=c%2B1&state=s1"), "127.0.0.1", "s1").code,
              "c+1");
    EXPECT_EQ(judgeRedirect(QUrl("https://127.0.0.1/?code=abc&state="), "127.0.0.1", "").kind,
              Kind::StateMismatch)
        << "no sign-in is running";
}

TEST(OAuthFlow, TheCodeNeverReachesTheLog)
{
    const QString shown = urlForLog(QUrl("https://127.0.0.1:7444/yqcallback?code=s3cr3t&state=42"));
    EXPECT_FALSE(shown.contains("s3cr3t"));
    EXPECT_TRUE(shown.contains("state=42"));
    EXPECT_EQ(urlForLog(QUrl("https://localhost/oauth/authorize?a=1")),
              "https://localhost/oauth/authorize?a=1");
}

}
