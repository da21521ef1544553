/*
 * Puts a shortcut field in a shown window and sends it key and mouse events, beside a plain table
 * check of which keys it accepts. A click on the key area starts a capture, which suspends the
 * hotkeys through the host. The capture ends with an accepted key or side button, or by being
 * cancelled, and the hotkeys are then resumed. The cases count suspends, resumes and signals to
 * show that the first two stay balanced and that a cancelled capture changes nothing.
 */
#include "FakeSettingsHost.h"

#include "settings/widgets/SettingsShortcutItem.h"
#include "ui/toast/ToastWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::SettingsShortcutItem;

class ShortcutField : public testing::Test {
protected:
    ShortcutField()
    {
        window.resize(720, 120);
        field = new SettingsShortcutItem(host, QStringLiteral("开麦对话"), QStringLiteral("长按"),
                                         &window);
        // The window is 120 high and the field 100, which leaves a strip of 20 below it for clicks
        // at 700, 110 that miss the field.
        field->setGeometry(0, 0, 720, 100);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void startCapture() { QTest::mouseClick(field->keyArea(), Qt::LeftButton); }

    // Declared before window, so it outlives the field, whose destruction during a capture still
    // has to resume the hotkeys.
    FakeSettingsHost host;
    QWidget window;
    SettingsShortcutItem* field;
};

}

TEST(ShortcutKeys, TakeCombinationsAndRefuseBareLettersDigitsAndUnknownKeys)
{
    // The keypad flag does not count as a combination, so a 7 from the keypad is refused like the
    // one above the letters. An unknown key and key 0 are refused even where bare keys are
    // allowed.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool bareAllowed;
        bool accepted;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, false, false},
        {Qt::Key_7, Qt::NoModifier, false, false},
        {Qt::Key_7, Qt::KeypadModifier, false, false},
        {Qt::Key_A, Qt::ControlModifier, false, true},
        {Qt::Key_F5, Qt::NoModifier, false, true},
        {Qt::Key_T, Qt::NoModifier, true, true},
        {Qt::Key_unknown, Qt::ControlModifier, true, false},
        {0, Qt::NoModifier, true, false},
    };
    for (const auto& [key, modifiers, bareAllowed, accepted] : cases)
        EXPECT_EQ(SettingsShortcutItem::acceptsKey(key, modifiers, bareAllowed), accepted)
            << std::hex << key << " " << modifiers;
}

TEST_F(ShortcutField, RefusesABareLetterAndTakesTheNextCombination)
{
    QSignalSpy changed(field, &SettingsShortcutItem::keySequenceChanged);
    startCapture();
    ASSERT_TRUE(field->isCapturing());
    EXPECT_EQ(field->displayText(), QStringLiteral("请按键..."));
    EXPECT_EQ(host.suspended, 1);

    QTest::keyClick(field, Qt::Key_A);
    EXPECT_TRUE(field->isCapturing());
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(),
              QStringLiteral("不支持单独使用字母或数字作为快捷键，建议更换"));
    // A modifier alone is half a combination: it neither ends the capture nor is taken as the key.
    QTest::keyClick(field, Qt::Key_Shift);
    EXPECT_TRUE(field->isCapturing());
    EXPECT_EQ(changed.count(), 0);

    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(field->isCapturing());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(field->keySequence(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    EXPECT_TRUE(field->clearButton()->isVisible());
    EXPECT_EQ(host.resumed, 1);
}

TEST_F(ShortcutField, TabIsAKeyWhileCapturingEvenBesideAButtonThatTakesTheFocus)
{
    // Outside a capture Tab could move the focus to this button, which makes it a test of who gets
    // the key.
    auto* next = new QPushButton(QStringLiteral("复制"), &window);
    next->setGeometry(0, 100, 60, 20);
    next->show();
    QSignalSpy changed(field, &SettingsShortcutItem::keySequenceChanged);
    startCapture();
    ASSERT_TRUE(field->isCapturing());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(field->isCapturing());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(field->keySequence(), QKeySequence(Qt::Key_Tab));
    EXPECT_FALSE(next->hasFocus());

    startCapture();
    // Qt reports Shift with Tab as Backtab, so the field has to turn it back into Tab to match the
    // hotkey.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(field->keySequence(), QKeySequence(Qt::ShiftModifier | Qt::Key_Tab))
        << "kept as Tab with Shift, the way a hot key names it";
    EXPECT_EQ(host.resumed, host.suspended);
}

TEST_F(ShortcutField, EscapeAClickElsewhereAndLostFocusEachPutTheOldKeyBack)
{
    field->setKeySequence(QKeySequence(QStringLiteral("F10")));
    QSignalSpy changed(field, &SettingsShortcutItem::keySequenceChanged);
    QWidget elsewhere;
    elsewhere.resize(50, 50);
    const std::function<void()> endings[] = {
        [&] { QTest::keyClick(field, Qt::Key_Escape); },
        [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, {700, 110}); },
        [&] {
            elsewhere.show();
            elsewhere.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        },
    };
    int round = 0;
    for (const auto& end : endings) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        startCapture();
        ASSERT_TRUE(field->isCapturing()) << round;
        end();
        EXPECT_FALSE(field->isCapturing()) << round;
        EXPECT_EQ(field->keySequence(), QKeySequence(QStringLiteral("F10"))) << round;
        // Compared after each round, so an ending that resumes twice or not at all is named by its
        // number.
        EXPECT_EQ(host.resumed, host.suspended) << round;
        ++round;
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ShortcutField, TakesASideButtonOnlyWhereAllowed)
{
    QSignalSpy side(field, &SettingsShortcutItem::mouseSideButtonChanged);
    startCapture();
    QTest::mousePress(&window, Qt::BackButton, {}, {700, 110});
    EXPECT_FALSE(field->isCapturing()) << "a side button press outside the field cancels";
    EXPECT_EQ(side.count(), 0);

    field->setAllowMouseSideButtons(true);
    startCapture();
    // The same press at the same spot now counts as the key, although it is outside the field.
    QTest::mousePress(&window, Qt::BackButton, {}, {700, 110});
    EXPECT_FALSE(field->isCapturing());
    ASSERT_EQ(side.count(), 1);
    // The signal numbers the back button 1, while the shown and stored names call it 4.
    EXPECT_EQ(side.at(0).at(0).toInt(), 1);
    EXPECT_EQ(field->displayText(), QStringLiteral("鼠标4"));
    EXPECT_EQ(field->value().toString(), QStringLiteral("Mouse4"));
}

TEST_F(ShortcutField, ClearingEmptiesTheFieldAndHidesItsButton)
{
    // A field never given a key, as the row of an unbound hotkey, already looks cleared.
    EXPECT_FALSE(field->clearButton()->isVisible());
    EXPECT_EQ(field->displayText(), QStringLiteral("请键入..."));
    // The label is read as well, because displayText alone would not prove what the user sees.
    EXPECT_EQ(field->keyArea()->findChild<QLabel*>()->text(), QStringLiteral("请键入..."));

    field->setKeySequence(QKeySequence(QStringLiteral("F8")));
    QSignalSpy cleared(field, &SettingsShortcutItem::keySequenceCleared);
    ASSERT_TRUE(field->clearButton()->isVisible());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(field->keySequence().isEmpty());
    EXPECT_FALSE(field->clearButton()->isVisible());
    EXPECT_EQ(field->displayText(), QStringLiteral("请键入..."));
}

TEST_F(ShortcutField, DestroyedWhileCapturingResumesTheHotkeys)
{
    startCapture();
    ASSERT_EQ(host.suspended, 1);
    // A deleted child leaves its parent's list, so the window will not delete the field a second
    // time.
    delete field;
    EXPECT_EQ(host.resumed, 1);
}
