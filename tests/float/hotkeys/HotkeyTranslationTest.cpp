/*
 * Checks the parts of the hotkeys that need no key press: turning a key sequence into native
 * codes, filling the configured key into a hint, and storing a binding before Start. Hints take
 * their key from the shortcuts in UserConfig, so a test has to set a user first and clear it at
 * the end.
 */
#include "core/config/UserConfig.h"
#include "float/hotkeys/HotkeyManager.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::HotkeyId;
using lumiaro::toNativeHotkey;

TEST(HotkeyTranslation, ModifiersAndKeysBecomeTheDesktopsCodes)
{
    // The modifiers are added bits: Alt 1, Ctrl 2, Shift 4, Meta 8, so Ctrl and Shift give 6.
    // Function keys count up from F1 at 0x70, so F9 is 0x70 + 8 = 0x78. A sequence that is refused
    // leaves both codes at 0.
    const struct {
        QKeySequence sequence;
        bool ok;
        int modifiers;
        int key;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9), true, 6, 0x78},
        {QKeySequence(Qt::Key_F11), true, 0, 0x7a},
        {QKeySequence(Qt::ALT | Qt::Key_F24), true, 1, 0x87},
        {QKeySequence(Qt::META | Qt::Key_A), true, 8, 'A'},
        {QKeySequence(Qt::Key_7), true, 0, '7'},
        {QKeySequence(Qt::Key_PageDown), true, 0, 34},
        {QKeySequence(Qt::Key_Enter), true, 0, 13},
        {QKeySequence(Qt::Key_Comma), false, 0, 0},
        {QKeySequence(), false, 0, 0},
    };
    for (const auto& [sequence, ok, modifiers, key] : cases) {
        const lumiaro::NativeHotkey native = toNativeHotkey(sequence);
        EXPECT_EQ(native.ok, ok) << sequence.toString().toStdString();
        EXPECT_EQ(native.modifiers, modifiers) << sequence.toString().toStdString();
        EXPECT_EQ(native.virtualKey, key) << sequence.toString().toStdString();
    }
}

TEST(HotkeyTranslation, HintNamesTheConfiguredKeyOrFallsBack)
{
    UserConfig::setUserId("hint-user");
    const QString fallback = QString::fromUtf8("鼠标长按麦克风开始对话");
    EXPECT_EQ(lumiaro::formatHotkeyText(HotkeyId::PressVoice,
                                        QString::fromUtf8("鼠标长按麦克风/快捷键%1开始对话"),
                                        fallback),
              QString::fromUtf8("鼠标长按麦克风/快捷键F11开始对话"));
    EXPECT_EQ(lumiaro::formatHotkeyText(HotkeyId::PressVoice, "press %@ or %@", fallback),
              "press F11 or F11");
    // Without a slot for the key, the hint is the bare key name and the template's words are
    // dropped.
    EXPECT_EQ(lumiaro::formatHotkeyText(HotkeyId::PressVoice, "no slot", fallback), "F11");
    // This action has no key for this user, which gives the fallback, just like a shortcut cleared
    // on purpose below.
    EXPECT_EQ(lumiaro::formatHotkeyText(HotkeyId::ToggleVoiceChange, "%1", fallback), fallback);
    ASSERT_TRUE(UserConfig::setShortcut(HotkeyId::PressVoice, QKeySequence()));
    EXPECT_EQ(lumiaro::formatHotkeyText(HotkeyId::PressVoice, "%1", fallback), fallback);
    UserConfig::setUserId({});
}

TEST(HotkeyTranslation, BindingBeforeStartOnlyStoresIt)
{
    lumiaro::HotkeyManager keys;
    EXPECT_FALSE(keys.SetBinding(HotkeyId::None, QKeySequence(Qt::Key_F1)));
    EXPECT_TRUE(keys.SetBinding(HotkeyId::EndPlay, QKeySequence(Qt::Key_F8)));
    EXPECT_EQ(keys.binding(HotkeyId::EndPlay), QKeySequence(Qt::Key_F8));
    // Before Start nothing is taken from the desktop, so a stored binding does not count as
    // registered.
    EXPECT_FALSE(keys.isRegistered(HotkeyId::EndPlay));
    // The translation is checked even now: a key without a native code is refused and F8 stays.
    EXPECT_FALSE(keys.SetBinding(HotkeyId::EndPlay, QKeySequence(Qt::Key_Comma)));
    EXPECT_EQ(keys.binding(HotkeyId::EndPlay), QKeySequence(Qt::Key_F8));
}

}
