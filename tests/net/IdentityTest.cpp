#include "net/Envelope.h"
#include "net/QuaString.h"
#include "net/UserAuth.h"
#include "net/UserInfoJson.h"
#include "proto/e_chat.pb.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <gtest/gtest.h>

namespace common = nexo::qz::common;

namespace {

TEST(Signature, IsTheHashOfUserDeviceTimeAndTokenRunTogether)
{
    const struct {
        std::string user, device;
        qint64 timestamp;
        std::string token, signature;
    } cases[] = {
        {"u1", "d1", 1700000000000, "TOK",
         "f0b12eca36973d51bcb967363f1d7f3660b8abf905bc044b752667604576cedc"},
        // No separators: a user id that ends in digits runs into the time.
        {"u12", "", 3, "T",
         UserAuth::buildSignature(
             [] {
                 common::UserInfo user;
                 user.set_user_id("u1");
                 return user;
             }(),
             23, "T")},
    };
    for (const auto& [userId, device, timestamp, token, signature] : cases) {
        common::UserInfo user;
        user.set_user_id(userId);
        user.set_tamsel36(device);
        EXPECT_EQ(UserAuth::buildSignature(user, timestamp, token), signature) << userId;
    }
}

TEST(QuaString, DescribesTheMachineInTheFixedOrder)
{
    MachineDescription machine{
        "Some Model", {1920, 1080}, QVersionNumber(10, 0, 22631), "x86_64", "x86_64"};
    EXPECT_EQ(buildQuaString(machine),
              "QV=3&PL=WIN&PR=VYR&PP=com.corvane.vel.lumiaro&PPVN=0.1.8.513&PB=GE&VE=GA&DE=PC"
              "&CHID=100100100&MO=Some_Model&RL=1920*1080&OS=11&DS=64&RT=64");
}

TEST(QuaString, ItemsFollowTheirRules)
{
    const auto item = [](const MachineDescription& machine, const QString& key) {
        for (const QString& part : buildQuaString(machine).split(u'&'))
            if (part.startsWith(key + u'='))
                return part.mid(key.size() + 1);
        return QString();
    };
    const auto with = [](auto change) {
        MachineDescription machine{
            "PC", {800, 600}, QVersionNumber(10, 0, 19045), "x86_64", "x86_64"};
        change(machine);
        return machine;
    };
    const struct {
        MachineDescription machine;
        QString key, value;
    } cases[] = {
        {with([](auto& m) { m.model = "  Desk  Pro 400 "; }), "MO", "Desk__Pro_400"},
        {with([](auto& m) { m.model = "   "; }), "MO", "Unknown"},
        {with([](auto& m) { m.model = ""; }), "MO", "Unknown"},
        {with([](auto&) {}), "OS", "10"},
        {with([](auto& m) { m.systemVersion = QVersionNumber(10, 0, 22000); }), "OS", "11"},
        {with([](auto& m) { m.systemVersion = QVersionNumber(6, 3, 9600); }), "OS", "6.3"},
        {with([](auto& m) { m.screenPixels = QSizeF(2048, 1152) * 1.25; }), "RL", "2560*1440"},
        {with([](auto& m) { m.screenPixels = QSizeF(1366, 768) * 1.25; }), "RL", "1708*960"},
        {with([](auto& m) { m.screenPixels = QSizeF(); }), "RL", "0*0"},
        {with([](auto& m) { m.runningArchitecture = "i386"; }), "DS", "32"},
        {with([](auto& m) { m.buildArchitecture = "arm"; }), "RT", "32"},
    };
    for (const auto& [machine, key, value] : cases)
        EXPECT_EQ(item(machine, key), value) << key.toStdString() << " " << value.toStdString();
}

TEST(UserInfoJson, RestoresOnlyWhatIsPresentAndInRange)
{
    common::UserInfo user;
    user.set_gender(common::GENDER_TYPE_FEMALE);
    user.set_business_id(common::BUSINESS_ID_YQ);
    user.set_tamsel36("device");
    ASSERT_TRUE(userInfoFromJson(
        R"({"userId":"u9","gender":7,"businessId":9,"userIdType":"x","tamsel36":"other","createTime":1.7e12})",
        user));
    EXPECT_EQ(user.user_id(), "u9");
    EXPECT_EQ(user.gender(), common::GENDER_TYPE_FEMALE);
    EXPECT_EQ(user.business_id(), common::BUSINESS_ID_YQ);
    EXPECT_EQ(user.user_id_type(), 0) << "a value that is no number reads as 0";
    EXPECT_EQ(user.tamsel36(), "device");
    EXPECT_EQ(user.create_time(), 1700000000000);

    EXPECT_FALSE(userInfoFromJson("[1]", user));
    EXPECT_FALSE(userInfoFromJson("{not json", user));
}

TEST(UserInfoJson, RoundTripsAndKeepsThePhoneNumberOutOfTheLog)
{
    common::UserInfo user;
    user.set_user_id("u1");
    user.set_name("阿澈");
    user.set_phone_num("10000001001");
    user.set_create_time(1700000000123);
    user.set_is_teenager(true);
    common::UserInfo restored;
    ASSERT_TRUE(userInfoFromJson(userInfoToJson(user), restored));
    EXPECT_EQ(restored.SerializeAsString(), user.SerializeAsString());
    EXPECT_FALSE(loggableUserInfo(user).contains("10000001001"));

    // Signed in by phone, the number is the user id as well.
    user.set_user_id("10000001001");
    user.set_user_id_type(common::USER_ID_TYPE_PHONE);
    EXPECT_FALSE(loggableUserInfo(user).contains("10000001001"));
    EXPECT_TRUE(loggableUserInfo(user).contains("阿澈"));
}

TEST(Envelope, NamesTheFunctionOfItsBodyAndTheGameBeingPlayed)
{
    const nexo::qz::e_proxy::GetUserSettingInfoReq body;
    auto request = envelope::forCall(body);
    EXPECT_EQ(request.servant_name(), "nexo.qz.e_proxy.EProxy");
    EXPECT_EQ(request.func_name(), "/nexo.qz.e_proxy.EProxy/GetUserSettingInfo");

    envelope::setBody(request, body);
    EXPECT_FALSE(request.internal_ext_data().contains("GAME_ID")) << "absent, not empty";

    envelope::setCurrentGameId("5");
    envelope::setBody(request, body);
    EXPECT_EQ(request.internal_ext_data().at("GAME_ID"), "5");
    EXPECT_TRUE(request.context().empty());
}

TEST(Envelope, ChatStreamFramesCarryNoCredential)
{
    envelope::setCurrentGameId("7");
    nexo::qz::e_chat_server::SendMessageReq body;
    body.set_req_id("1700000000000");
    nexo::qz::e_connect_server::Request frame;
    ASSERT_TRUE(frame.ParseFromString(serializeChatStreamRequest(body).toStdString()));
    EXPECT_EQ(frame.func_name(), "/nexo.qz.e_chat_server.EChat/SendMessageFullStream");
    EXPECT_EQ(frame.buffer(), body.SerializeAsString());
    EXPECT_EQ(frame.internal_ext_data().size(), 1u);
    EXPECT_EQ(frame.internal_ext_data().at("GAME_ID"), "7");
    EXPECT_TRUE(frame.context().empty());
}

}
