/*
 * Drives the profile editing page against the test server, where a save is judged by the
 * UpdUserInfo requests on record. Cases that need a known name store it through rename before they
 * build the page, because the page fills its field from the session. Refusals are read from the
 * toast and from a record that does not grow. The last case uses the real pointer, since opening
 * and closing the gender list depends on how a press travels between two windows.
 */
#include "support/desktop/RealPointer.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"
#include "settings/pages/GenderComboButton.h"
#include "settings/pages/GenderMenuPopup.h"
#include "settings/pages/SettingsEditProfilePage.h"
#include "ui/toast/ToastWidget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::SettingsEditProfilePage;
using nexo::qz::e_proxy::UpdUserInfoReq;

class EditProfile : public WithServer {
protected:
    void SetUp() override { signIn(); }

    /// Gives the signed-in user `name` on the server and in the session.
    void rename(const QString& name)
    {
        // Starts from the whole current profile, so the fields other than the name are sent back
        // as they were.
        UserSession::UserInfo info = UserSession::instance().userInfo();
        info.set_name(name.toStdString());
        bool done = false;
        // Either answer ends the wait, so a refusal does not run into the timeout. The wait proves
        // that an answer came, and the stored name shows in the caller's own checks.
        UserSession::instance().submitUserInfo(
            info, [&] { done = true; }, [&](int, const QString&) { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }

    /// Saves the page and answers what reached the server.
    UpdUserInfoReq save(SettingsEditProfilePage& page)
    {
        // The record also holds earlier requests, such as that of a rename. With one already there
        // the wait is for the second, and back() is then the one this click sent.
        const qsizetype before = server.record("UpdUserInfo").size();
        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        return server.waitFor("UpdUserInfo", int(before) + 1).back().as<UpdUserInfoReq>();
    }

    // Parent of the pages that the cases create with new; it deletes them when the fixture goes.
    QWidget window;
};

}

TEST_F(EditProfile, ALongNameIsShownWholeAndSavedUnchanged)
{
    const QString longName = QStringLiteral("星河漫游者与猫一起");
    rename(longName);
    auto* page = new SettingsEditProfilePage;
    page->setParent(&window);
    window.resize(720, 500);
    page->resize(720, 500);
    // Shown after the page got its parent, because a child given to a window already on screen
    // stays hidden until it is shown itself.
    window.show();
    EXPECT_EQ(page->nameField()->text(), longName);
    const UpdUserInfoReq saved = save(*page);
    EXPECT_EQ(QString::fromStdString(saved.user_info().name()), longName);
}

TEST_F(EditProfile, RefusesAnEmptyOrInvalidNameAndSavesSecretAsZero)
{
    rename(QStringLiteral("小鹿"));
    auto* page = new SettingsEditProfilePage;
    page->setParent(&window);
    page->resize(720, 500);
    window.show();
    // Counted after the rename, whose own request must not be taken for a save.
    const qsizetype sent = server.record("UpdUserInfo").size();

    // Three spaces count as empty, and the underscore is outside the permitted characters. The
    // digit in the name saved further down is inside them.
    const struct {
        const char* typed;
        const char* toast;
    } refusals[] = {{"   ", "名称不能为空"}, {"a_b", "名称仅支持中英文与数字"}};
    for (const auto& [typed, toast] : refusals) {
        page->nameField()->setText(QString::fromUtf8(typed));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(ToastWidget::current()) << typed;
        EXPECT_EQ(ToastWidget::current()->text(), QString::fromUtf8(toast));
    }
    // A request that must not come cannot be waited for, so a wrong one gets 200 ms to arrive
    // before the counts are compared.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(server.record("UpdUserInfo").size(), sent);

    page->nameField()->setText(QStringLiteral("小鹿2"));
    QTest::mouseClick(page->genderButton(), Qt::LeftButton);
    ASSERT_TRUE(page->genderPopup()->isVisible());
    // The row is not the stored value: row 2 is the secret entry, which is saved as 0.
    QTest::mouseClick(page->genderPopup(), Qt::LeftButton, {},
                      page->genderPopup()->itemRect(2).center());
    EXPECT_FALSE(page->genderPopup()->isVisible());
    EXPECT_EQ(page->genderText(), QStringLiteral("保密"));
    const UpdUserInfoReq saved = save(*page);
    EXPECT_EQ(saved.user_info().gender(), 0);
    EXPECT_EQ(saved.user_info().name(), QStringLiteral("小鹿2").toStdString());
    // The toast of the last refusal may still be up, so the wait is for the text and not just for
    // a toast.
    ASSERT_TRUE(test::waitUntil([] {
        return ToastWidget::current()
               && ToastWidget::current()->text() == QStringLiteral("保存成功");
    }));
}

TEST_F(EditProfile, TheLayoutHalvesAtHalfWidth)
{
    SettingsEditProfilePage page;
    page.resize(720, 500);
    page.show();
    EXPECT_EQ(page.card()->geometry(), QRect(33, 37, 640, 144));
    EXPECT_EQ(page.genderButton()->geometry(), QRect(520, 92, 100, 32));
    EXPECT_EQ(page.saveButton()->geometry(), QRect(573, 201, 100, 32));
    page.resize(360, 250);
    // Edges are halved and rounded up: 33 to 17, 37 to 19, and the right margin of 720 - 33 - 640
    // = 47 to 24. The width is what the margins leave, 360 - 24 - 17 = 319, and not half of 640.
    EXPECT_EQ(page.card()->geometry(), QRect(17, 19, 360 - 24 - 17, 72));
    EXPECT_EQ(page.genderButton()->property("comboRadius").toInt(), 3);
}

TEST_F(EditProfile, AClickOnTheDropDownWhileItsListIsOpenOnlyClosesIt)
{
    // QTest::mouseClick hands its events to one widget, which would bypass the way a press outside
    // an open list closes it. Without a real pointer the case fails here instead of passing on
    // something else.
    ASSERT_TRUE(RealPointer::available());
    RealPointer::returnToStart();
    rename(QStringLiteral("小鹿"));
    auto* page = new SettingsEditProfilePage;
    page->setParent(&window);
    window.resize(720, 500);
    page->resize(720, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto* popup = page->genderPopup();
    RealPointer pointer;

    pointer.click(page->genderButton());
    ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible(); }));
    pointer.click(page->genderButton());
    EXPECT_TRUE(test::waitUntil([&] { return !popup->isVisible(); }));
    // Reopening would come after the list has closed, so the first sight of a hidden list is not
    // enough.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(popup->isVisible()) << "the click that closed the list opened it again";

    // The next click opens it as before, and an item under the pointer is chosen.
    RealPointer::outlastDoubleClick();
    pointer.click(page->genderButton());
    ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible(); }));
    // The pointer works in screen coordinates, whereas itemRect is relative to the list.
    pointer.clickAt(popup->mapToGlobal(popup->itemRect(1).center()));
    EXPECT_TRUE(test::waitUntil([&] { return page->genderText() == QStringLiteral("女"); }));
    EXPECT_FALSE(popup->isVisible());
}
