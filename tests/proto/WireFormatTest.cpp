/*
 * Pins the bytes that messages serialise to, and what parsing keeps or refuses. Expected bytes are
 * written as hexadecimal, where each field starts with a tag of its number times 8 plus its wire
 * type.
 */
#include "proto/commerce_proxy.pb.h"
#include "proto/e_chat.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <format>

namespace {

namespace chat = nexo::qz::e_chat_server;
namespace commerce = nexo::qz::e_commerce_proxy;
namespace common = nexo::qz::common;
namespace proxy = nexo::qz::e_proxy;

template <typename Message>
std::string hexOf(const std::string& text)
{
    Message message;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
    std::string hex;
    for (const unsigned char byte : message.SerializeAsString())
        hex += std::format("{}{:02X}", hex.empty() ? "" : " ", byte);
    return hex;
}

TEST(WireFormat, MessagesEncodeAsTheServersExpect)
{
    // Tag 10 is field 2 as a varint. 81 EA 30 gives 1 + 106 * 128 + 48 * 16384 = 800001.
    EXPECT_EQ(hexOf<common::CommercePosData>("pos_id: COMMERCE_POSID_VIP_CENTRER_TOP_BANNER"),
              "10 81 EA 30");
    EXPECT_EQ(hexOf<common::TokenExchangeInfo>("recommend_options: [1, 2, 3]"), "0A 03 01 02 03");
    EXPECT_EQ(hexOf<common::Goods>("is_auto_renew: true"), "88 01 01");
    // Tag 92 06 is 786, so field 98 with length-delimited data; an empty message still counts as
    // present and is written with length 0.
    EXPECT_EQ(
        hexOf<commerce::CheckConsumeQualifyReq>("scenes: CONSUME_SCENE_GAME_COMPANY sign_info {}"),
        "08 03 92 06 00");
    // Fields are written by number, 1, 6 and 8, whatever their order in the text.
    EXPECT_EQ(hexOf<common::MsgElement>("msg_type: MSG_TYPE_IMAGE image {} element_msg_id: 5"),
              "08 03 30 05 42 00");
    EXPECT_EQ(hexOf<common::PushMsg>("msg_type: ETT_RED_DOT notification_data { msg_buff: 'a' }"),
              "08 06 1A 03 0A 01 61");
    EXPECT_EQ(
        hexOf<nexo::qz::e_connect_server::Request>("internal_ext_data { key: 'k' value: 'v' }"),
        "2A 06 0A 01 6B 12 01 76");
    // A negative value is sign-extended to 64 bits, hence ten bytes after the tag.
    EXPECT_EQ(hexOf<nexo::qz::e_connect_server::Reply>("fun_ret: -3000002"),
              "30 BE F2 C8 FE FF FF FF FF FF 01");
}

TEST(WireFormat, NamesakesOfTheTwoServicesAreNumberedDifferently)
{
    EXPECT_EQ(hexOf<proxy::GetMsgListReq>("room_id: 'r' element_msg_id: 7"), "0A 01 72 12 01 07");
    EXPECT_EQ(hexOf<chat::GetMsgListReq>("room_id: 'r' element_msg_id: 7"), "12 01 72 1A 01 07");
}

TEST(WireFormat, WhatANewerServerAddsSurvivesARoundTrip)
{
    // 08 28 sets field 1 to 40, and 78 01 sets field 15 to 1. Both must survive parsing and come
    // out unchanged.
    const std::string unlistedTypeAndField15 = "\x08\x28\x78\x01";
    common::MsgElement element;
    ASSERT_TRUE(element.ParseFromString(unlistedTypeAndField15));
    EXPECT_EQ(static_cast<int>(element.msg_type()), 40);
    EXPECT_EQ(element.SerializeAsString(), unlistedTypeAndField15);
}

TEST(WireFormat, TextMustBeUtf8WhereBytesNeedNot)
{
    const std::string field2HoldingByteFF = "\x12\x01\xFF";
    // Tag 12 is field 2 with length-delimited data, here the single byte FF, which is never valid
    // UTF-8.
    EXPECT_FALSE(common::Goods().ParseFromString(field2HoldingByteFF)); // goods_id: string
    common::PayloadImageData image; // image_data: bytes
    ASSERT_TRUE(image.ParseFromString(field2HoldingByteFF));
    EXPECT_EQ(image.image_data(), "\xFF");
}

} // namespace
