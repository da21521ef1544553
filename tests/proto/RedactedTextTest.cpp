/*
 * Checks that redactedText masks secret fields in protobuf messages while leaving the rest legible
 * and the message itself unchanged. The tests build most messages from protobuf text, so a case is
 * just a type and the fields it sets.
 */
#include "proto/RedactedText.h"

#include "proto/commerce_proxy.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

namespace {

namespace common = nexo::qz::common;
namespace proxy = nexo::qz::e_proxy;

template <typename Message>
std::string redacted(const std::string& text)
{
    Message message;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
    return proto::redactedText(message);
}

TEST(RedactedText, HidesSecretsAtAnyDepth)
{
    // Each secret field holds the same word, so finding it in the output means a leak, and the
    // search for "***" shows that the field was masked and not merely dropped.
    const std::string texts[] = {
        redacted<proxy::AuthRsp>(R"(user_info { phone_num: "SECRET" email: "SECRET" }
            auth_tokens { access_token { token: "SECRET" } refresh_token { token: "SECRET" } })"),
        redacted<proxy::AuthReq>(R"(px_info { code: "SECRET" })"),
        redacted<proxy::AuthReq>(R"(invite_code_info { code: "SECRET" })"),
        redacted<proxy::RefreshTokenReq>(R"(auth_info { signature: "SECRET" })"),
        redacted<proxy::GetDecryInfoRsp>(R"(decry_key: "SECRET")"),
        redacted<proxy::GetLinkAccessCodeRsp>(R"(link_access_code: "SECRET")"),
        redacted<proxy::GetFendoEncryptDataRsp>(R"(data: "SECRET")"),
        redacted<common::UserInfo>(R"(user_id: "SECRET" user_id_type: USER_ID_TYPE_PHONE)"),
        redacted<common::LocationHappenInfo>(
            R"(groups {} groups { group_user_info { email: "SECRET" } })"),
        redacted<nexo::qz::e_commerce_proxy::CreateOrderRsp>(
            R"(data { token: "SECRET" params { key: "openkey" value: "SECRET" } })"),
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
        EXPECT_NE(text.find("***"), std::string::npos) << text;
    }
}

TEST(RedactedText, EnvelopeShowsNeitherItsCredentialNorItsBody)
{
    // The buffer is replaced by its size, 6 bytes for the six letters of "SECRET". Map values are
    // judged by their key: "auth_info" is masked, "channel_id" keeps its 7.
    EXPECT_EQ(redacted<nexo::qz::e_connect_server::Request>(R"(func_name: "/f" buffer: "SECRET"
                  internal_ext_data { key: "auth_info" value: "SECRET" }
                  internal_ext_data { key: "channel_id" value: "7" })"),
              R"(func_name: "/f" buffer: "<6 bytes>" )"
              R"(internal_ext_data { key: "auth_info" value: "***" } )"
              R"(internal_ext_data { key: "channel_id" value: "7" })");
}

TEST(RedactedText, KeepsTheRestReadableAndTheMessageIntact)
{
    common::UserInfo user;
    user.set_user_id("u1");
    user.set_name("小澜\n");
    user.set_phone_num("13800000000");
    // Field 50 is added as an unknown field, which the expected text below leaves out altogether.
    user.GetReflection()->MutableUnknownFields(&user)->AddLengthDelimited(50, "SECRET");

    // In the raw string, \n is a backslash and a letter: the newline comes out escaped, the
    // Chinese characters as they are.
    EXPECT_EQ(proto::redactedText(user), R"(user_id: "u1" name: "小澜\n" phone_num: "***")");
    EXPECT_EQ(user.phone_num(), "13800000000");
}

} // namespace
