/*
 * Fetches the mail list of the signed-in user, checks the wording of each message, then downloads
 * the pictures of one reward mail over the same trusted connection.
 */
#include "tools/devserver/ServerTest.h"

#include "proto/push_common.pb.h"

#include <set>

namespace {

using MailServer = ServerTest;

TEST_F(MailServer, ANewUsersMailSpeaksInTheProductsNameAndEachRewardShowsItsOwnGoods)
{
    const auto list =
        responseOf<proxy::GetSiteMsgListRsp>(call("GetSiteMsgList", proxy::GetSiteMsgListReq()));
    ASSERT_FALSE(list.msg_infos().empty());
    const common::SiteMsgInfo* reward = nullptr;
    for (const common::SiteMsgInfo& message : list.msg_infos()) {
        const QString shown =
            QString::fromStdString(message.sender_name() + message.title() + message.content());
        EXPECT_FALSE(shown.contains(u"Lumiaro")) << message.msg_id() << " says 澜屿境 to users";
        EXPECT_FALSE(shown.contains(u'<')) << message.msg_id() << " is plain text";
        if (message.site_msg_type() == common::SITE_MSG_TYPE_REWARD)
            reward = &message;
    }
    ASSERT_NE(reward, nullptr);
    // With fewer than two goods, the check for distinct pictures would prove little.
    ASSERT_GE(reward->reward().rewards_size(), 2);

    // Neither the character's face nor one picture for all: each goods has its own, served.
    std::set<std::string> icons{reward->icon_url()};
    for (const common::RewardAttachItem& item : reward->reward().rewards()) {
        // insert reports false for an address already in the set. Two goods must leave three
        // entries, the mail's own icon included; a repeated icon fails here.
        EXPECT_TRUE(icons.insert(item.icon()).second) << item.goods_name();
        const auto picture = get(QUrl(QString::fromStdString(item.icon())));
        EXPECT_EQ(picture->error(), QNetworkReply::NoError) << item.icon();
        // These are the first four bytes of the PNG signature, so an error page served as a
        // success fails.
        EXPECT_TRUE(picture->readAll().startsWith("\x89PNG")) << item.icon();
    }
}

}
