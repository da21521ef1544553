#include "app/links/CommerceLink.h"
#include "commerce/CommerceService.h"
#include "login/LoginCoordinator.h"
#include "proto/commerce_proxy.pb.h"
#include "support/session/ServerFixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using CommerceLink = WithServer;

TEST_F(CommerceLink, SignInFetchesTheWalletAndBeatsUntilLogout)
{
    lumiaro::linkCommerce();
    signIn();
    CommerceService* commerce = CommerceService::instance();
    auto& login = lumiaro::LoginCoordinator::instance();
    emit login.sessionEstablished();
    server.waitFor("GetPrivilegeInfos");
    QTRY_VERIFY_WITH_TIMEOUT(commerce->hasPrivilegeInfos(), 10000);
    EXPECT_EQ(commerce->privilegeInfos().coinBalance, 500);
    const auto beats = server.waitFor("HeartBeat");
    EXPECT_EQ(beats[0].socket, "commerce");

    emit login.sessionCleared();
    const auto last = server.waitFor("HeartBeat", 2);
    EXPECT_EQ(
        last[1].as<nexo::qz::e_commerce_proxy::HeartBeatReq>().heatbeat_info().heatbeat_type(),
        nexo::qz::common::CHBT_DISCONNECT);
    EXPECT_FALSE(commerce->hasPrivilegeInfos());
    QTRY_COMPARE_WITH_TIMEOUT(server.socketCount("commerce"), 0, 10000);
}

}
