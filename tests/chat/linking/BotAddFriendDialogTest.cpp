/*
 * Runs the add-friend dialog against a local server and checks which cards it shows, in which
 * order, and how the identity card moves between loading, failed, not linked and linked. The
 * messenger chosen at sign-in decides the layout, so a case signs in before it builds the dialog.
 * The identity card loads its state from GetLinkAccessCode; cases prepare, hold or count those
 * requests to steer it. The last two cases need no server: they check the sharpness of pictures in
 * a separate process at twice the scale.
 */
#include "support/session/ServerFixture.h"

#include "account/AgentInfoManager.h"
#include "chat/linking/BotAccountCard.h"
#include "chat/linking/BotAddFriendDialog.h"
#include "chat/linking/BotIdentityCard.h"
#include "chat/linking/BotQrCodeCard.h"
#include "chat/linking/BotStepHeader.h"
#include "net/UserSession.h"
#include "proto/e_proxy.pb.h"

#include "support/AtScale.h"
#include "support/server/Wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

/// A host window with the local server; `signInWith` picks the messenger.
class Linking : public WithServer {
protected:
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    Linking()
    {
        window.resize(1920, 1080);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Has to come before the dialog is built. Cases that leave it out run without a user and get
    // the account card.
    void signInWith(const char* messenger)
    {
        signIn(QString::fromLatin1(test::kDemoUser), QString::fromLatin1(messenger));
    }

    // Waits until the card's request has been answered. A missing card is reported as a failure
    // and short-circuits the wait, so the loop never reads a null pointer; the null is then
    // returned as it is.
    BotIdentityCard* identityCardOnceLoaded(BotAddFriendDialog& dialog)
    {
        BotIdentityCard* card = dialog.identityCard();
        EXPECT_NE(card, nullptr);
        EXPECT_TRUE(card && test::waitUntil([&] { return !card->isLoading(); }));
        return card;
    }

    AgentInfoManager agents;
    QWidget window;
};

}

TEST_F(Linking, AMessengerUserSeesTheirAccountThenTheQrCode)
{
    signInWith("yq");
    BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
    EXPECT_FALSE(dialog.usesIdentityLinking());
    EXPECT_EQ(dialog.stepHeader(1)->titleLabel()->text(), QStringLiteral("已连接"));
    EXPECT_EQ(dialog.stepHeader(2)->titleLabel()->text(), QStringLiteral("添加澜屿为好友"));
    EXPECT_EQ(dialog.columnOf(dialog.accountCard()), 1);
    EXPECT_EQ(dialog.columnOf(dialog.qrCard()), 2);
    EXPECT_EQ(dialog.identityCard(), nullptr);
    EXPECT_EQ(dialog.accountCard()->nameLabel()->text(),
              QString::fromStdString(UserSession::instance().userInfo().name()));
    // This layout has no identity card, so opening the dialog must not ask the server for a code.
    EXPECT_EQ(server.record("GetLinkAccessCode").size(), 0);
}

TEST_F(Linking, ASecondMessengerUserSeesTheQrCodeThenTheIdentityLink)
{
    signInWith("parlex");
    // With an empty name the first header falls back to a general word for the character in place
    // of the name.
    BotAddFriendDialog dialog(&window, QString(), agents);
    EXPECT_TRUE(dialog.usesIdentityLinking());
    EXPECT_EQ(dialog.stepHeader(1)->titleLabel()->text(), QStringLiteral("添加角色为好友"));
    EXPECT_EQ(dialog.stepHeader(2)->titleLabel()->text(),
              QStringLiteral("身份信息连接，以打通双端记忆"));
    EXPECT_EQ(dialog.columnOf(dialog.qrCard()), 1);
    EXPECT_EQ(dialog.columnOf(dialog.identityCard()), 2);
    EXPECT_EQ(dialog.accountCard(), nullptr);
    // No image yet: the failure line stands in.
    EXPECT_FALSE(dialog.qrCard()->failureLabel()->isHidden());
    EXPECT_EQ(dialog.qrCard()->failureLabel()->text(), QStringLiteral("获取二维码失败"));
}

TEST_F(Linking, ThePanelKeepsFourToThreeWithinItsBounds)
{
    // The height is three quarters of the width: 750 × 3 / 4 = 562.5, rounded to 563, and 720 × 3
    // / 4 = 540. The first two windows differ in size but meet the same upper bound of 750.
    const struct {
        QSize window;
        QSize panel;
    } cases[] = {
        {{1920, 1080}, {750, 563}},
        {{1440, 810}, {750, 563}},
        {{1152, 648}, {720, 540}},
    };
    for (const auto& [size, panel] : cases) {
        window.resize(size);
        BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
        dialog.show();
        // The dialog covers its host window, so its size must have settled before the panel is
        // measured.
        ASSERT_TRUE(test::waitUntil([&] { return dialog.size() == size; }));
        EXPECT_EQ(dialog.panel()->size(), panel) << size.width();
        // Each step's card, border and all, lies inside the panel's content.
        for (QWidget* card : {static_cast<QWidget*>(dialog.accountCard()),
                              static_cast<QWidget*>(dialog.qrCard())}) {
            // Both rectangles are mapped into the panel's coordinates, since the card and the
            // content have different parents and their own geometries cannot be compared.
            const QRect inPanel(card->mapTo(dialog.panel(), QPoint(0, 0)), card->size());
            QWidget* content = card->parentWidget()->parentWidget();
            const QRect contentInPanel(content->mapTo(dialog.panel(), QPoint(0, 0)),
                                       content->size());
            EXPECT_TRUE(contentInPanel.contains(inPanel)) << size.width();
        }
    }
}

TEST_F(Linking, ShowsTheCodeAndCopiesIt)
{
    signInWith("parlex");
    BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
    dialog.show();
    BotIdentityCard* card = identityCardOnceLoaded(dialog);
    ASSERT_EQ(card->linkState(), BotIdentityCard::LinkState::NotLinked);
    EXPECT_TRUE(card->getCodeButton()->isVisible());
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("请在YQ对话框中发送连接口令"));
    QTest::mouseClick(card->getCodeButton(), Qt::LeftButton);
    EXPECT_TRUE(card->codeStrip()->isVisible());
    EXPECT_FALSE(card->getCodeButton()->isVisible());
    // The code came with the answer that was loaded already, so the click only reveals it and the
    // label can be read at once.
    const QString code = card->codeLabel()->text();
    EXPECT_TRUE(code.startsWith(QStringLiteral("LM-"))) << code.toStdString();
    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
}

TEST_F(Linking, FollowsTheLinkToConnected)
{
    signInWith("parlex");
    {
        // The inner block destroys this dialog before the accounts are linked, so the linked state
        // below can only come from the second dialog's own request.
        BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
        EXPECT_EQ(identityCardOnceLoaded(dialog)->linkState(),
                  BotIdentityCard::LinkState::NotLinked);
    }
    // The user sends the code in the messenger's chat; the server links the accounts.
    server.control("account_link", {{"user", userId()}, {"linked", true}});
    BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
    dialog.show();
    BotIdentityCard* card = identityCardOnceLoaded(dialog);
    // Once linked, the verified picture replaces the button, as there is no code left to fetch.
    EXPECT_EQ(card->linkState(), BotIdentityCard::LinkState::Linked);
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("已连接"));
    EXPECT_TRUE(card->verifiedImage()->isVisible());
    EXPECT_FALSE(card->getCodeButton()->isVisible());
}

TEST_F(Linking, RetriesAfterAFailureIncludingOneOfTheGateway)
{
    signInWith("parlex");
    // One of the two codes is non-zero in each pass, −8 with 0 and then 0 with −3, so a card that
    // looked at just one of them would fail a pass.
    for (const auto& [funRet, ret] : {std::pair{-8, 0}, std::pair{0, -3}}) {
        answerNext("GetLinkAccessCode", nexo::qz::e_proxy::GetLinkAccessCodeRsp(), funRet, ret);
        BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
        dialog.show();
        BotIdentityCard* card = identityCardOnceLoaded(dialog);
        ASSERT_EQ(card->linkState(), BotIdentityCard::LinkState::Failed) << ret;
        QLabel* overlay = card->statusOverlay();
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->text(), QStringLiteral("获取连接状态失败，点击重试"));
        EXPECT_EQ(overlay->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(card->statusLabel()->isVisible());

        // Counted after the failed load, so the retry can be measured as exactly one request more.
        const auto before = server.record("GetLinkAccessCode").size();
        // Holding the answer keeps the card in its loading state long enough to check the text and
        // the cursor, and to press again.
        holdNext("GetLinkAccessCode");
        QTest::mousePress(overlay, Qt::LeftButton);
        EXPECT_EQ(overlay->text(), QStringLiteral("正在获取连接状态..."));
        EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);
        // A press while loading must send nothing. The final count of one more request, not two,
        // proves it.
        QTest::mousePress(overlay, Qt::LeftButton);
        server.waitFor("GetLinkAccessCode", int(before) + 1);
        // The prepared failure was used up by the first load, so the released answer is the
        // server's ordinary one and the card ends as not linked.
        server.release();
        ASSERT_TRUE(test::waitUntil([&] { return !card->isLoading(); }));
        EXPECT_EQ(card->linkState(), BotIdentityCard::LinkState::NotLinked);
        EXPECT_EQ(server.record("GetLinkAccessCode").size(), before + 1);
    }
}

TEST_F(Linking, AnEmptyCodeShowsDashesAndALongOneShrinksToFit)
{
    signInWith("parlex");
    // A default response carries no code, yet the load counts as a success.
    answerNext("GetLinkAccessCode", nexo::qz::e_proxy::GetLinkAccessCodeRsp());
    {
        BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
        BotIdentityCard* card = identityCardOnceLoaded(dialog);
        card->revealCode();
        EXPECT_EQ(card->codeLabel()->text(), QStringLiteral("------"));
        // Copying takes what the label shows, so the dashes reach the clipboard too.
        card->copyCode();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("------"));
    }
    nexo::qz::e_proxy::GetLinkAccessCodeRsp longCode;
    // Forty wide letters cannot fit at the usual size, which forces the label to shrink.
    longCode.set_link_access_code(std::string(40, 'W'));
    answerNext("GetLinkAccessCode", longCode);
    BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
    dialog.show();
    BotIdentityCard* card = identityCardOnceLoaded(dialog);
    card->revealCode();
    const QRect strip = card->codeStrip()->rect();
    const QRect label = card->codeLabel()->geometry();
    const int fontSize = card->codeLabel()->font().pixelSize();
    EXPECT_LT(fontSize, 15);
    // Shrinking stops at 10 pixels. Above that, the copy button must lie within the strip; at 10
    // the code may still be too long, and the fit is no longer required.
    EXPECT_TRUE(fontSize == 10 || card->copyButton()->geometry().right() < strip.right())
        << fontSize;
    // QRect::right() is the last pixel inside the label, so one is added to reach its edge and
    // three more for the gap.
    EXPECT_EQ(card->copyButton()->x(), label.right() + 1 + 3);
}

TEST_F(Linking, WithoutAUserTheAccountCardSaysUser)
{
    BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
    ASSERT_NE(dialog.accountCard(), nullptr);
    EXPECT_EQ(dialog.accountCard()->nameLabel()->text(), QStringLiteral("用户"));
}

TEST_F(Linking, OpeningItAgainBringsTheOpenDialogWithItsWindowToTheFront)
{
    BotAddFriendDialog* first = BotAddFriendDialog::open(&window, QStringLiteral("澜屿"), agents);
    ASSERT_NE(first, nullptr);
    QWidget other;
    other.setGeometry(100, 100, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // The other window has to be active first; otherwise the host window could be in front already
    // and the last check would prove nothing.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // The same pointer comes back, so a second call builds no second dialog. The front window is
    // the host, which the dialog lies in.
    EXPECT_EQ(BotAddFriendDialog::open(&window, QStringLiteral("澜屿"), agents), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the open dialog stayed behind";
}

TEST_F(Linking, ALongMessengerNameEndsInAnEllipsisWithinTheAccountCard)
{
    signInWith("yq");
    UserSession::UserInfo info = UserSession::instance().userInfo();
    const QString longName = QStringLiteral("星河万里只为遇见你的那一位旅人ABCDEFGHIJ");
    info.set_name(longName.toStdString());
    // The save is answered later, so the flag is polled. A refusal adds a failure with its code,
    // and the wait then runs out.
    bool saved = false;
    UserSession::instance().submitUserInfo(
        info, [&] { saved = true; }, [&](int code, const QString&) { ADD_FAILURE() << code; });
    ASSERT_TRUE(test::waitUntil([&] { return saved; }));
    // Built after the save, so the card finds the long name.
    BotAddFriendDialog dialog(&window, QStringLiteral("澜屿"), agents);
    dialog.show();
    QLabel* name = dialog.accountCard()->nameLabel();
    const QWidget* inner = name->parentWidget();
    ASSERT_TRUE(inner);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // Without its last character, the ellipsis, the shown text must be an unchanged beginning of
    // the full name.
    EXPECT_TRUE(longName.startsWith(name->text().chopped(1)));
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    EXPECT_LE(name->geometry().right(), inner->width());
}

TEST(LinkingPictures, AreDrawnAtTheScreensPixels)
{
    // The ratio is the application's, read once as it starts: the check runs in a process of
    // its own at twice the scale.
    EXPECT_TRUE(test::passesAtScale("LinkingPictures.DISABLED_AtTwiceTheScale", "2"));
}

/// Started by the case above only.
TEST(LinkingPictures, DISABLED_AtTwiceTheScale)
{
    // Stops the case when it is started at another scale, where the sizes below would not hold.
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    QWidget window;
    window.resize(900, 500);
    auto* qr = new BotQrCodeCard(&window);
    qr->setGeometry(0, 0, 400, 300);
    // A 29-pixel image is far smaller than its label, so the card has to enlarge it. The checkered
    // pattern, shifted by one on odd rows, gives it sharp edges throughout.
    QImage code(29, 29, QImage::Format_RGB32);
    code.fill(Qt::white);
    for (int y = 0; y < code.height(); ++y)
        for (int x = (y % 2); x < code.width(); x += 2)
            code.setPixel(x, y, qRgb(0, 0, 0));
    qr->qrPixmap = QPixmap::fromImage(code);
    // The pixmap was set directly, so the card has to be told to draw its label again.
    qr->updateState();
    AgentInfoManager agents;
    auto* identity = new BotIdentityCard(agents, &window);
    identity->setGeometry(450, 0, 400, 300);
    // Set by hand, since no server answers here and the verified picture belongs to the linked
    // state.
    identity->setLinkState(BotIdentityCard::LinkState::Linked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const QLabel* label : {qr->imageLabel(), identity->verifiedImage()}) {
        const QPixmap picture = label->pixmap();
        ASSERT_FALSE(picture.isNull()) << label->objectName().toStdString();
        EXPECT_EQ(picture.devicePixelRatio(), 2.0) << label->width();
        // A pixmap's size is in device pixels and a label's in logical ones, so at ratio 2 a sharp
        // picture measures twice its label.
        EXPECT_EQ(picture.size(), label->size() * 2) << "drawn without blur at its full size";
    }
}
