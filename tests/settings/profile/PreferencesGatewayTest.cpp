#include "net/NyoPbRequest.h"
#include "proto/e_proxy.pb.h"
#include "settings/profile/NyoPbRequestPreferencesGateway.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <gtest/gtest.h>

#include <optional>

using lumiaro::NyoPbRequestPreferencesGateway;
using nexo::qz::common::Preferences;

namespace {

struct Fetched {
    bool ok = false;
    QList<Preferences> items;
    QString error;
};

struct Committed {
    bool ok = false;
    QString error;
};

}

class PreferencesGateway : public test::SignedIn {
protected:
    NyoPbRequest request;
    NyoPbRequestPreferencesGateway gateway{&request};

    Fetched fetch()
    {
        std::optional<Fetched> answer;
        gateway.fetchPreferences([&](bool ok, QList<Preferences> items, QString error) {
            answer = Fetched{ok, items, error};
        });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(Fetched{});
    }

    Committed commit(const QList<Preferences>& items)
    {
        std::optional<Committed> answer;
        gateway.commitPreferences(items,
                                  [&](bool ok, QString error) { answer = Committed{ok, error}; });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(Committed{});
    }
};

TEST_F(PreferencesGateway, ReadsTheServersListAndStoresAChangedValue)
{
    const Fetched first = fetch();
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    ASSERT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.items[0].key(), "text_model");
    EXPECT_EQ(first.items[0].model_infos().infos_size(), 3);

    Preferences change;
    change.set_key("text_model");
    change.set_value("103");
    change.set_set_type(nexo::qz::common::PST_TEXT_MODEL);
    const Committed stored = commit({change});
    EXPECT_TRUE(stored.ok) << stored.error.toStdString();
    const auto sent =
        server.record("SetPreferences").back().as<nexo::qz::e_proxy::SetPreferencesReq>();
    ASSERT_EQ(sent.setting_info_size(), 1);
    EXPECT_EQ(sent.setting_info(0).value(), "103");
    EXPECT_EQ(fetch().items[0].value(), "103");
}

TEST_F(PreferencesGateway, TurnsEveryRefusalIntoItsReason)
{
    const struct {
        test::Fault fault;
        const char* reason;
    } cases[] = {
        {{.ret = 0, .funRet = -3}, "biz_error_ret=0_fun_ret=-3"},
        {{.buffer = std::string()}, "empty_buffer"},
        {{.buffer = std::string("\xff\xff\xff", 3)}, "parse_error"},
    };
    for (const auto& [fault, reason] : cases) {
        server.fault("GetPreferences", fault);
        const Fetched answer = fetch();
        EXPECT_FALSE(answer.ok) << reason;
        EXPECT_TRUE(answer.items.isEmpty()) << reason;
        EXPECT_EQ(answer.error, reason);
    }
}

TEST_F(PreferencesGateway, ACommitThatTheServerRefusedIsNoSuccess)
{
    test::Fault refused;
    refused.funRet = -5;
    refused.buffer = std::string();
    server.fault("SetPreferences", refused);
    const Committed answer = commit({});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "biz_error_ret=0_fun_ret=-5");
}

TEST_F(PreferencesGateway, WithoutARequestObjectAnswersAtOnce)
{
    NyoPbRequestPreferencesGateway nowhere(nullptr);
    std::optional<QString> fetched;
    nowhere.fetchPreferences([&](bool, QList<Preferences>, QString error) { fetched = error; });
    std::optional<QString> committed;
    nowhere.commitPreferences({}, [&](bool, QString error) { committed = error; });
    EXPECT_EQ(fetched, "network_not_ready");
    EXPECT_EQ(committed, "network_not_ready");
    nowhere.fetchPreferences({});
}

TEST(PreferencesGatewayReasons, NamesTheRequestLayersFailureATimeout)
{
    EXPECT_EQ(NyoPbRequestPreferencesGateway::transportReason(-1), "network_timeout");
    EXPECT_EQ(NyoPbRequestPreferencesGateway::transportReason(3), "biz_error");
    EXPECT_EQ(NyoPbRequestPreferencesGateway::transportReason(0), "");
}
