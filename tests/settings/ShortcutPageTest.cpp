#include "FakeSettingsHost.h"

#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "core/config/UserConfig.h"
#include "proto/e_proxy.pb.h"
#include "settings/pages/SettingsShortcutPage.h"
#include "settings/widgets/SettingsShortcutItem.h"
#include "ui/toast/ToastWidget.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::HotkeyId;
using lumiaro::SettingsShortcutItem;
using lumiaro::SettingsShortcutPage;
using nexo::qz::e_proxy::SetUserSettingInfoReq;

QKeySequence keys(const char* text)
{
    return QKeySequence(QString::fromLatin1(text));
}

class ShortcutPage : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        host.bindings = {{HotkeyId::EndPlay, keys("F9")},
                         {HotkeyId::PressVoice, keys("F8")},
                         {HotkeyId::VoiceCall, keys("F10")}};
        page = std::make_unique<SettingsShortcutPage>(host);
        page->resize(720, 540);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    /// As the row does once a key was pressed in it.
    void press(HotkeyId id, const QKeySequence& sequence)
    {
        SettingsShortcutItem* row = page->row(int(id));
        row->setKeySequence(sequence);
        emit row->keySequenceChanged(sequence);
    }

    void expectRefused(HotkeyId id, const QKeySequence& old, const char* toast)
    {
        EXPECT_EQ(page->row(int(id))->keySequence(), old);
        EXPECT_EQ(host.bindings.value(id), old);
        ASSERT_TRUE(ToastWidget::current());
        EXPECT_EQ(ToastWidget::current()->text(), QString::fromUtf8(toast));
    }

    FakeSettingsHost host;
    std::unique_ptr<SettingsShortcutPage> page;
};

}

TEST_F(ShortcutPage, RefusesSpaceForTalkingAKeyInUseAndAKeyHeldElsewhere)
{
    press(HotkeyId::PressVoice, keys("Ctrl+Space"));
    expectRefused(HotkeyId::PressVoice, keys("F8"),
                  "空格键不可用于开麦对话，会与打字冲突，请选择其他按键");

    press(HotkeyId::VoiceCall, keys("F9"));
    expectRefused(HotkeyId::VoiceCall, keys("F10"), "该快捷键已被已有功能占用，请选择其他按键");

    host.heldElsewhere.insert(keys("Ctrl+K"));
    press(HotkeyId::EndPlay, keys("Ctrl+K"));
    expectRefused(HotkeyId::EndPlay, keys("F9"),
                  "快捷键注册失败，可能被其他程序占用，请选择其他按键");

    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.record("SetUserSettingInfo").empty());
    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::VoiceCall), QKeySequence(Qt::Key_F10));
}

TEST_F(ShortcutPage, ANewKeyIsBoundStoredAndUploaded)
{
    press(HotkeyId::VoiceCall, keys("Ctrl+Alt+V"));
    EXPECT_EQ(host.bindings.value(HotkeyId::VoiceCall), keys("Ctrl+Alt+V"));
    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::VoiceCall), keys("Ctrl+Alt+V"));
    const auto request = server.waitFor("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
    EXPECT_EQ(request.setting_info().hotkeys().voice_call(), "Ctrl+Alt+V");
}

TEST_F(ShortcutPage, ClearingTalkingUnbindsItAndSendsNone)
{
    emit page->row(int(HotkeyId::PressVoice))->keySequenceCleared();
    EXPECT_TRUE(host.bindings.value(HotkeyId::PressVoice).isEmpty());
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::PressVoice).isEmpty());
    const auto request = server.waitFor("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
    EXPECT_EQ(request.setting_info().hotkeys().enable_mic_talk(), "<none>");
    EXPECT_EQ(std::vector<int>(request.setting_info().hotkeys().field_ids().begin(),
                               request.setting_info().hotkeys().field_ids().end()),
              std::vector<int>{2});
    EXPECT_EQ(std::vector<int>(request.field_ids().begin(), request.field_ids().end()),
              std::vector<int>{7});
}

TEST_F(ShortcutPage, EqualKeysMarkBothRowsUntilOneChanges)
{
    host.bindings[HotkeyId::VoiceCall] = keys("F9");
    page = std::make_unique<SettingsShortcutPage>(host);
    SettingsShortcutItem* play = page->row(int(HotkeyId::EndPlay));
    SettingsShortcutItem* call = page->row(int(HotkeyId::VoiceCall));
    EXPECT_TRUE(play->hasConflict());
    EXPECT_TRUE(call->hasConflict());
    EXPECT_FALSE(page->row(int(HotkeyId::PressVoice))->hasConflict());

    call->setKeySequence(keys("F11"));
    emit call->keySequenceChanged(keys("F11"));
    EXPECT_FALSE(play->hasConflict());
    EXPECT_FALSE(call->hasConflict());
}

TEST_F(ShortcutPage, RowsStartBelowTheTopAndKeepTheirGaps)
{
    const QRect first = page->row(1)->geometry();
    const QRect second = page->row(2)->geometry();
    EXPECT_EQ(first.top(), 37);
    EXPECT_EQ(first.left(), 33);
    EXPECT_EQ(first.width(), 720 - 33 - 47);
    EXPECT_GE(first.height(), 88);
    EXPECT_EQ(second.top(), first.bottom() + 1 + 20);
}
