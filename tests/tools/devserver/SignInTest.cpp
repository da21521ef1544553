/*
 * Checks signing in, invitations, credentials, token renewal and the life of a session. The
 * helpers build the requests; the tests put the outcome in `session`, which later calls are signed
 * with. Refusals come in two places: as fun_ret in the outer reply, or as ret_status inside an
 * AuthRsp whose fun_ret is 0.
 */
#include "tools/devserver/ServerTest.h"

#include <QUrlQuery>

namespace {

class SignIn : public ServerTest {
protected:
    // Sent with an empty credential, since the caller has no tokens yet.
    Reply authWithYqCode(const QString& code)
    {
        proxy::AuthReq request;
        request.set_type(common::AUTH_TYPE_YQ);
        request.mutable_yq_info()->set_code(code.toStdString());
        return send(envelope("Auth", request, {}));
    }

    // Signed from `session`, so that must already hold the newcomer's tokens. A wrong code still
    // gives fun_ret 0, and the refusal is the returned ret_status.
    int redeem(const std::string& invitation)
    {
        proxy::AuthReq request;
        request.set_type(common::AUTH_TYPE_INVITE_CODE);
        request.mutable_invite_code_info()->set_code(invitation);
        return responseOf<proxy::AuthRsp>(call("Auth", request)).ret_status().ret_code();
    }

    // The same signed credential goes into the body and the envelope. It is signed as the demo
    // user, whoever `session` belongs to.
    Reply refreshWith(const common::TokenInfo& token)
    {
        proxy::RefreshTokenReq request;
        *request.mutable_auth_info() = sign(test::kDemoUser, token.token());
        return send(envelope("RefreshToken", request, request.auth_info()));
    }
};

TEST_F(SignIn, PageRedirectsToTheSiteWithACodeThatWorksOnce)
{
    const QString page = "/oauth/authorize?response_type=code&client_id=436517905&state=5e"
                         "&user=u1002&redirect_uri=";
    // Qt reports HTTP status 400 as this error: a redirect target outside the site is refused.
    EXPECT_EQ(get(server.gatewayUrl(page + "https://elsewhere.invalid"))->error(),
              QNetworkReply::ProtocolInvalidOperationError);

    const QUrl callback = server.siteUrl("/yqcallback");
    const QUrl redirect = get(server.gatewayUrl(page + callback.toString()))
                              ->header(QNetworkRequest::LocationHeader)
                              .toUrl();
    EXPECT_EQ(redirect.adjusted(QUrl::RemoveQuery), callback);
    EXPECT_NE(redirect.host(), server.gatewayUrl().host());
    EXPECT_EQ(QUrlQuery(redirect).queryItemValue("state"), "5e");

    const QString code = QUrlQuery(redirect).queryItemValue("code");
    // From here on call signs as u1002, the user named in the page's query.
    session = responseOf<proxy::AuthRsp>(authWithYqCode(code));
    EXPECT_EQ(responseOf<proxy::LoginRsp>(call("Login")).user_info().user_id(), "u1002");
    EXPECT_NE(authWithYqCode(code).fun_ret(), 0);
    EXPECT_NE(authWithYqCode(server.signInCode("u1002", "parlex")).fun_ret(), 0);
}

TEST_F(SignIn, NewcomersTokensOpenNothingButTheInvitationStep)
{
    // The sign-in itself succeeds and brings tokens, though ret_status says that an invitation is
    // needed.
    session = responseOf<proxy::AuthRsp>(authWithYqCode(server.signInCode(test::kUninvitedUser)));
    EXPECT_EQ(session.ret_status().ret_code(), -3000012);
    EXPECT_EQ(call("Login").fun_ret(), -3000012);

    EXPECT_EQ(redeem("WRONG"), -3000013);
    EXPECT_EQ(redeem("lumiaro"), 0) << "the code in any letter case";
    // The session was not replaced: the tokens refused above are accepted once the invitation is
    // redeemed.
    EXPECT_EQ(call("Login").fun_ret(), 0);
}

TEST_F(SignIn, OnlyASoundCredentialInTheRightPlaceIsAccepted)
{
    const auto login = [&](const common::AuthInfo& info) {
        return envelope("Login", proxy::LoginReq(), info);
    };
    const common::AuthTokens& tokens = session.auth_tokens();
    common::AuthInfo altered = credential();
    // One millisecond is enough: the timestamp is part of the hashed text, so the old signature no
    // longer fits.
    altered.set_timestamp(altered.timestamp() + 1);
    Request inContext = login(credential());
    // Moves the credential and channel into the other map. Their content is still sound, so only
    // the place is wrong.
    inContext.mutable_context()->swap(*inContext.mutable_internal_ext_data());

    EXPECT_EQ(send(login(credential())).fun_ret(), 0);
    EXPECT_EQ(send(login(altered)).fun_ret(), -3000003);
    EXPECT_EQ(send(login(sign("u1001", tokens.refresh_token().token()))).fun_ret(), -3000003);
    EXPECT_EQ(send(login(sign("u1002", tokens.access_token().token()))).fun_ret(), -3000003);
    EXPECT_EQ(send(inContext).fun_ret(), -1000001);
}

TEST_F(SignIn, ExpiredAccessTokenIsRenewedWithTheRefreshToken)
{
    server.expireAccessTokens();
    EXPECT_EQ(call("Login").fun_ret(), -3000002);
    // An access token cannot renew itself, and the code differs from the -3000002 of an expired
    // one.
    EXPECT_EQ(refreshWith(session.auth_tokens().access_token()).fun_ret(), -3000003);

    // A copy, so that the older token can be tried again after the renewal.
    const common::TokenInfo kept = session.auth_tokens().refresh_token();
    const common::AuthTokens renewed =
        responseOf<proxy::RefreshTokenRsp>(refreshWith(kept)).tokens();
    ASSERT_TRUE(renewed.has_refresh_token()) << "a new refresh token comes with the access token";
    EXPECT_FALSE(renewed.refresh_token().token().empty());
    EXPECT_NE(renewed.refresh_token().token(), kept.token());
    *session.mutable_auth_tokens()->mutable_access_token() = renewed.access_token();
    // Only the access token was exchanged, and that is what call signs with.
    EXPECT_EQ(call("Login").fun_ret(), 0);

    // Either refresh token renews: the one kept, and the one sent.
    EXPECT_EQ(refreshWith(kept).fun_ret(), 0);
    EXPECT_EQ(refreshWith(renewed.refresh_token()).fun_ret(), 0);
}

TEST_F(SignIn, SessionOutlivesACrashButNotASignInElsewhere)
{
    const QUrl address = server.gatewayUrl();
    server.kill();
    server.start();
    EXPECT_EQ(server.gatewayUrl(), address);
    EXPECT_EQ(call("Login").fun_ret(), 0);

    // The new session is dropped on purpose: `session` still holds the d1 tokens, which must now
    // be refused.
    server.signIn(test::kDemoUser, {.device = "d2"});
    EXPECT_EQ(call("Login").fun_ret(), -3000015);
}

}
