/*
 * Drives the mailbox dialog, its rows and its message details with real mouse clicks and window
 * changes against the fixture's server. A case first prepares the server's mail, the local cache
 * or a held or failing request, then opens the dialog, which draws cached rows at once and
 * replaces them when the fresh list arrives. The dialog shares the fixture's mailbox and red dot
 * services, so a case can read the cache and the dots behind the dialog's back. Details that need
 * no list are built directly from a message. Log lines stand in for the exposure reports.
 */
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "core/config/UserConfig.h"
#include "mailbox/MailboxService.h"
#include "mailbox/RedDotService.h"
#include "mailbox/views/MailboxActionButtonWidget.h"
#include "mailbox/views/MailboxContentTextWidget.h"
#include "mailbox/views/MailboxDetailWidget.h"
#include "mailbox/views/MailboxDialog.h"
#include "mailbox/views/MailboxEmptyWidget.h"
#include "mailbox/views/MailboxListItem.h"
#include "mailbox/views/MailboxRewardWidget.h"
#include "proto/e_proxy.pb.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/toast/ToastWidget.h"

#include "support/server/Wait.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace common = nexo::qz::common;
namespace e_proxy = nexo::qz::e_proxy;
using ActionState = MailboxActionButtonWidget::ActionState;

/// What the desktop was asked to open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the slot's name, so "open" must match the slot below and the class
    // needs its Q_OBJECT. Links of these three schemes then end here instead of in a browser or
    // file manager.
    UrlSink()
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers hold for the whole process; taking them down gives later cases the default
    // opening back.
    ~UrlSink() override
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// A plain notice without status, content, link or reward; a case sets what else it needs, often
// another type.
common::SiteMsgInfo mail(qint64 id, const std::string& title)
{
    common::SiteMsgInfo message;
    message.set_msg_id(id);
    message.set_title(title);
    message.set_site_msg_type(common::SITE_MSG_TYPE_COMMON_NOTIFY);
    return message;
}

// Empty when no toast is up, so a wait can poll it before the toast appears.
QString toastText()
{
    ToastWidget* toast = ToastWidget::current();
    return toast ? toast->text() : QString();
}

/// A window of the design's width, so that a design pixel is a pixel, with a user signed in.
class MailboxWindow : public WithServer {
protected:
    // Drops the list cached by an earlier run, which would otherwise show up as rows on opening.
    // The check is an EXPECT because a constructor cannot use the ASSERT macros, which return from
    // the function.
    MailboxWindow()
    {
        signIn();
        mailbox.clearCachedSiteMsgList();
        window.resize(1920, 1080);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Runs before the members are destroyed, so the dialog goes while its services and its parent
    // window still exist. If the dialog is gone already, the pointer is null and nothing is
    // deleted.
    ~MailboxWindow() override { delete dialog; }

    MailboxDialog* open()
    {
        dialog = MailboxDialog::open(mailbox, dots, &window);
        return dialog;
    }
    // A failed ASSERT leaves just this function, and the caller runs on. A case that cannot go on
    // without the list wraps the call in ASSERT_NO_FATAL_FAILURE, as those with twelve mails do.
    void waitForList() const
    {
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isListLoading(); }));
    }
    // More mail than the list shows at once, opened and listed.
    void openTwelveMails()
    {
        std::vector<common::SiteMsgInfo> many;
        for (int i = 1; i <= 12; ++i)
            many.push_back(mail(i, "m" + std::to_string(i)));
        // Set before opening, because the opening is what asks the server for the list.
        setServerMail(many);
        open();
        waitForList();
    }
    /// While the window is away, mail 2 comes beside mail 1 and lights the mailbox's dot.
    void mailComesWhileAway()
    {
        // The server's order is the order of the rows, so mail 2 is put first.
        setServerMail({mail(2, "new"), mail(1, "old")});
        dots.applyRedDot(common::RED_POS_SITE_MSG, true);
    }
    /// Back on the screen, the list leads with mail 2; the user has seen it, so the dot goes out
    /// as on an opening.
    void expectTheNewMailListedAndItsDotOut()
    {
        // Coming back starts the refresh without a call from here, so the wait is for its result,
        // the second row.
        ASSERT_TRUE(test::waitUntil([&] { return dialog->rows().size() == 2; }));
        EXPECT_EQ(dialog->rows()[0]->messageId(), 2);
        ASSERT_TRUE(test::waitUntil([&] { return !dots.hasRedDot(common::RED_POS_SITE_MSG); }));
    }
    // Waits until some detail is up, so it fits the first row opened in a case. With a detail
    // already shown, the wait ends at once and may return that earlier one.
    MailboxDetailWidget* openRow(int index)
    {
        QTest::mouseClick(dialog->rows().at(index), Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return dialog->detail() != nullptr; }));
        return dialog->detail();
    }
    // Gives -1 for a message that is not listed; check it before using it as an index.
    int rowOf(qint64 id) const
    {
        for (int i = 0; i < dialog->rows().size(); ++i)
            if (dialog->rows()[i]->messageId() == id)
                return i;
        return -1;
    }
    // Replaces the signed-in user's mail on the server, and an empty list empties the mailbox. Id,
    // title, type, content and link are passed on; a status, reward or valid period set on a
    // message is not. The ids go as strings because a JSON number, held as a double, cannot carry
    // every 64-bit value.
    void setServerMail(const std::vector<common::SiteMsgInfo>& messages)
    {
        QJsonArray list;
        for (const auto& message : messages) {
            QJsonObject item{{"msgId", QString::number(message.msg_id())},
                             {"title", QString::fromStdString(message.title())},
                             {"siteMsgType", int(message.site_msg_type())},
                             {"content", QString::fromStdString(message.content())}};
            if (message.has_hyper_link())
                item["hyperLink"] = QJsonObject{
                    {"hyperLinkUrl", QString::fromStdString(message.hyper_link().hyper_link_url())},
                    {"jumpType", int(message.hyper_link().jump_type())}};
            list.append(item);
        }
        server.control("mailbox", {{"user", userId()}, {"messages", list}});
    }

    /// The case's own, outliving the dialog and the details over `window`.
    MailboxService mailbox;
    RedDotService dots;
    QWidget window;
    // Becomes null by itself when the dialog is destroyed.
    QPointer<MailboxDialog> dialog;
};

}

TEST_F(MailboxWindow, ShowsTheCachedListFirstThenTheFreshOneAndResetsTheSelection)
{
    // The cache is a serialized list reply, written before the opening that reads it.
    e_proxy::GetSiteMsgListRsp cache;
    *cache.add_msg_infos() = mail(1, "cached one");
    *cache.add_msg_infos() = mail(2, "cached two");
    const std::string bytes = cache.SerializeAsString();
    ASSERT_TRUE(UserConfig::setSiteMsgListCache(QByteArray(bytes.data(), qsizetype(bytes.size()))));
    // Keeps the refresh pending, so that the cached rows can be looked at for as long as needed.
    holdNext("GetSiteMsgList");
    open();
    // No wait is needed: the cached rows are there when open() returns.
    ASSERT_EQ(dialog->rows().size(), 2);
    EXPECT_EQ(dialog->rows()[0]->titleLabel()->text(), QStringLiteral("cached one"));
    EXPECT_EQ(dialog->listState()->state(), LoadStateWidget::State::Loading);

    // A click while the list refreshes changes nothing.
    QTest::mouseClick(dialog->rows()[0], Qt::LeftButton);
    EXPECT_EQ(toastText(), QStringLiteral("数据更新中，请稍后再试"));
    EXPECT_EQ(dialog->selectedIndex(), -1);

    server.waitFor("GetSiteMsgList");
    server.release();
    waitForList();
    EXPECT_EQ(dialog->listState()->state(), LoadStateWidget::State::Hidden);
    // The new user's mailbox: a reward, a link and a notice; its expired message is left out.
    ASSERT_EQ(dialog->rows().size(), 3);
    EXPECT_EQ(dialog->rows()[0]->messageId(), 1001);
    EXPECT_EQ(dialog->listState()->state(), LoadStateWidget::State::Hidden);
    EXPECT_EQ(dialog->selectedIndex(), -1);
    EXPECT_EQ(dialog->detail(), nullptr);
}

TEST_F(MailboxWindow, AFailedRefreshDropsTheCachedRowsAndTheCache)
{
    e_proxy::GetSiteMsgListRsp cache;
    *cache.add_msg_infos() = mail(1, "cached");
    const std::string bytes = cache.SerializeAsString();
    ASSERT_TRUE(UserConfig::setSiteMsgListCache(QByteArray(bytes.data(), qsizetype(bytes.size()))));
    // This answer counts as a failed refresh, not as an empty mailbox.
    answerNextWithBytes("GetSiteMsgList", {});
    open();
    EXPECT_EQ(dialog->rows().size(), 1);
    waitForList();
    EXPECT_TRUE(dialog->rows().isEmpty());
    EXPECT_EQ(dialog->listState()->state(), LoadStateWidget::State::Failed);
    // Failure and emptiness have separate views, and a failed list must not claim that there is no
    // mail.
    EXPECT_FALSE(dialog->emptyView()->isVisible());
    std::vector<common::SiteMsgInfo> cached;
    EXPECT_FALSE(mailbox.getCachedSiteMsgList(cached));

    // Sends the signal a retry click would send. The bad answer was for one request, so this one
    // gets the server's own list of three.
    emit dialog->listState()->retryClicked();
    waitForList();
    EXPECT_EQ(dialog->rows().size(), 3);
}

TEST_F(MailboxWindow, AnEmptyMailboxShowsTheEmptyViewAndKeepsNoCache)
{
    setServerMail({});
    open();
    waitForList();
    EXPECT_TRUE(dialog->rows().isEmpty());
    EXPECT_TRUE(dialog->emptyView()->isVisible());
    // An empty list is a successful answer: the loading view goes away and no failure is shown.
    EXPECT_EQ(dialog->listState()->state(), LoadStateWidget::State::Hidden);
    std::vector<common::SiteMsgInfo> cached;
    EXPECT_FALSE(mailbox.getCachedSiteMsgList(cached));
}

TEST_F(MailboxWindow, OpeningAnUnreadRowMarksItOnceAndTheCloseCarriesItIntoTheCache)
{
    open();
    waitForList();
    const int row = rowOf(1001);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(dialog->rows()[row]->isUnread());
    MailboxDetailWidget* detail = openRow(row);
    EXPECT_FALSE(dialog->rows()[row]->isUnread());
    EXPECT_TRUE(dialog->rows()[row]->isSelected());
    EXPECT_EQ(detail->message().msg_id(), 1001);
    // A second click on the open row must neither rebuild the detail, hence the same pointer, nor
    // send another status update.
    QTest::mouseClick(dialog->rows()[row], Qt::LeftButton);
    EXPECT_EQ(dialog->detail(), detail);
    EXPECT_EQ(server.waitFor("UpdateSiteMsgStatus").size(), 1);

    // The row was marked read after the list had been cached, so closing has to write the new
    // status for the next opening to show it.
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    std::vector<common::SiteMsgInfo> cached;
    ASSERT_TRUE(mailbox.getCachedSiteMsgList(cached));
    EXPECT_EQ(cached.at(0).msg_id(), 1001);
    EXPECT_EQ(cached.at(0).status(), common::SITE_MSG_STATUS_READ);
}

TEST_F(MailboxWindow, OnlyTheLastClickedRowsDetailIsShown)
{
    open();
    waitForList();
    holdNext("GetSiteMsgDetail");
    QTest::mouseClick(dialog->rows()[0], Qt::LeftButton);
    // The hold must have caught the first row's request before the second row is clicked, or it
    // might catch the wrong one.
    server.waitFor("GetSiteMsgDetail");
    QTest::mouseClick(dialog->rows()[1], Qt::LeftButton);
    // The first answer is still held, so the detail that appears can only be the second row's.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->detail() != nullptr; }));
    server.release();
    QTest::qWait(200); // Time for the first row's late answer, which must change nothing.
    EXPECT_EQ(dialog->detail()->message().msg_id(), dialog->rows()[1]->messageId());
}

TEST_F(MailboxWindow, ADoubleClickClaimsARewardOnce)
{
    open();
    waitForList();
    MailboxDetailWidget* detail = openRow(rowOf(1001));
    MailboxActionButtonWidget* button = detail->actionButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->state, ActionState::Claim);
    EXPECT_EQ(detail->rewards()->tiles().size(), 2);

    // Holds the claim open, so that the second click falls while the first is still under way.
    holdNext("HandleSiteMsgJump");
    testing_support::LogCapture log;
    QSignalSpy clicks(button, &MailboxActionButtonWidget::clicked);
    // A double click as the user makes it: two presses and releases in quick succession.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    // The last argument is a delay of 5 ms before the click.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20), 5);
    // The button passes on both clicks; it is the detail that ignores the second, as the log and
    // the single request show.
    EXPECT_EQ(clicks.count(), 2);
    server.waitFor("HandleSiteMsgJump");
    EXPECT_GE(log.count("奖励领取中，忽略重复点击"), 1u);
    EXPECT_TRUE(
        test::waitUntil([] { return toastText() == QStringLiteral("奖励领取中，请稍等"); }));
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return button->state == ActionState::Claimed; }));
    EXPECT_TRUE(test::waitUntil([] { return toastText() == QStringLiteral("奖励领取成功"); }));
    EXPECT_FALSE(button->clickable);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(100); // Time for a second claim, which must not go.
    EXPECT_EQ(server.record("HandleSiteMsgJump").size(), 1);
    // The detail's own copy of the message is updated too; 3 is the reward status that a detail
    // shows as Claimed when it is built with it.
    EXPECT_EQ(detail->message().reward().reward_status(), 3);
}

TEST_F(MailboxWindow, AFailedClaimLeavesTheRewardToClaimAgain)
{
    open();
    waitForList();
    MailboxDetailWidget* detail = openRow(rowOf(1001));
    // The method itself succeeds with 0 while the second code, -4, is an error, which is enough to
    // fail the claim.
    answerNextWithBytes("HandleSiteMsgJump", {}, 0, -4);
    detail->onClaimRewardClicked();
    ASSERT_TRUE(
        test::waitUntil([&] { return toastText() == QStringLiteral("奖励领取失败，请稍后重试"); }));
    EXPECT_EQ(detail->actionButton()->state, ActionState::Claim);
    // The error was for one request. The same button must still lead to a claim, and this one
    // reaches the server's normal handling.
    detail->onClaimRewardClicked();
    ASSERT_TRUE(
        test::waitUntil([&] { return detail->actionButton()->state == ActionState::Claimed; }));
}

TEST_F(MailboxWindow, OpensOnlyWebLinksWhateverTheirJumpType)
{
    // The two https cases differ in their jump type and both open; the other two have the web view
    // type and still do not. So it is the scheme that decides.
    const struct {
        const char* url;
        common::SiteMsgJumpType jump;
        bool opens;
    } cases[] = {
        {"https://example.com/a", common::SITE_MSG_JUMP_TYPE_WEBVIEW, true},
        {"https://example.com/b", common::SITE_MSG_JUMP_TYPE_REQ_SERVICE, true},
        {"file:///etc/passwd", common::SITE_MSG_JUMP_TYPE_WEBVIEW, false},
        {"javascript:alert(1)", common::SITE_MSG_JUMP_TYPE_WEBVIEW, false},
    };
    UrlSink sink;
    for (const auto& [url, jump, opens] : cases) {
        common::SiteMsgInfo message = mail(3, "link");
        message.set_site_msg_type(common::SITE_MSG_TYPE_HYPER_NOTIFY);
        message.mutable_hyper_link()->set_hyper_link_url(url);
        message.mutable_hyper_link()->set_jump_type(jump);
        MailboxDetailWidget detail(mailbox, message, &window);
        EXPECT_EQ(detail.actionButton()->state, ActionState::Goto);
        // Starts the count afresh, so that a link opened by an earlier case is not taken for this
        // one's.
        sink.opened.clear();
        detail.onJumpClicked();
        EXPECT_EQ(sink.opened.size(), opens ? 1 : 0) << url;
        if (!opens) {
            EXPECT_EQ(toastText(), QStringLiteral("打开链接失败"));
        }
    }
    // A link notice without a link still has its button, but hidden, as there is nowhere to go.
    common::SiteMsgInfo bare = mail(4, "no link");
    bare.set_site_msg_type(common::SITE_MSG_TYPE_HYPER_NOTIFY);
    MailboxDetailWidget detail(mailbox, bare, &window);
    EXPECT_TRUE(detail.actionButton()->isHidden());
}

TEST_F(MailboxWindow, ShowsServerTextAsPlainText)
{
    common::SiteMsgInfo message = mail(5, "<b>bold</b>");
    message.set_content("<img src=x>");
    MailboxListItem row(message, &window);
    MailboxDetailWidget detail(mailbox, message, &window);
    // A QLabel left to itself guesses the format and would render these tags as markup. The format
    // is checked as well as the text, since text() gives the same string in both.
    for (const QLabel* label : {row.titleLabel(), row.previewLabel(), detail.titleLabel()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("<b>bold</b>"));
    const auto labels = detail.body()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
}

TEST_F(MailboxWindow, ARewardAlreadyClaimedIsInertAndALongTitleStopsShortOfThePeriod)
{
    // Thirty letters and a long tail are too wide for a detail of 450 pixels that also shows the
    // period.
    common::SiteMsgInfo message = mail(7, std::string(30, 'T') + "的一个非常非常长的标题");
    message.set_site_msg_type(common::SITE_MSG_TYPE_REWARD);
    message.set_valid_period("7天后过期");
    message.mutable_reward()->set_reward_status(3);
    message.mutable_reward()->add_rewards()->set_goods_name("星光币");
    // Captured before the detail is built, so that a report made while building or showing it
    // would be seen.
    testing_support::LogCapture log;
    MailboxDetailWidget detail(mailbox, message, &window);
    detail.resize(450, 560);
    detail.show();
    MailboxActionButtonWidget* button = detail.actionButton();
    EXPECT_EQ(button->state, ActionState::Claimed);
    EXPECT_FALSE(button->clickable);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(log.count("expose receive_btn"), 0u);
    const QRect title = detail.titleLabel()->geometry();
    const QRect period = detail.validPeriodLabel()->geometry();
    // At least 10 pixels stay free between the title and the period.
    EXPECT_LE(title.right() + 10, period.left());
    // QRect::right() is left + width - 1, so in a detail 450 wide a label flush with the edge ends
    // at 449.
    EXPECT_EQ(period.right(), 449);
    // 0x2026 is the ellipsis character, the sign that the title was shortened and not just cut
    // off.
    EXPECT_TRUE(detail.titleLabel()->text().endsWith(QChar(0x2026)));
}

TEST_F(MailboxWindow, AnExpiredMessageShowsOnlyItsNotice)
{
    common::SiteMsgInfo message = mail(6, "gone");
    message.set_status(common::SITE_MSG_STATUS_INVALID);
    MailboxDetailWidget detail(mailbox, message, &window);
    detail.resize(400, 300);
    detail.show();
    ASSERT_NE(detail.expiredLabel(), nullptr);
    EXPECT_EQ(detail.expiredLabel()->text(), QStringLiteral("Oops~邮件已失效"));
    // The notice covers the whole detail.
    EXPECT_EQ(detail.expiredLabel()->geometry(), QRect(0, 0, 400, 300));
    // The button is not created at all here, whereas a link notice without a link has a hidden
    // one.
    EXPECT_EQ(detail.actionButton(), nullptr);
}

TEST_F(MailboxWindow, TheRedDotGoesOutOnlyOnceTheServerConfirms)
{
    dots.applyRedDot(common::RED_POS_SITE_MSG, true);
    // Opening marks both the mailbox's and the home's dot read, in requests that may reach the
    // server in either order: both are held.
    test::Fault hold;
    hold.hold = true;
    hold.times = 2;
    server.fault(QStringLiteral("ReadRedDot"), hold);
    open();
    server.waitFor("ReadRedDot", 2);
    QTest::qWait(100); // Time for the dot to go out wrongly before the server confirms.
    EXPECT_TRUE(dots.hasRedDot(common::RED_POS_SITE_MSG));
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return !dots.hasRedDot(common::RED_POS_SITE_MSG); }));
    // A second opening raises the same dialog.
    EXPECT_EQ(MailboxDialog::open(mailbox, dots, &window), dialog.data());
}

TEST_F(MailboxWindow, AMailboxLeftOpenWhileTheWindowWasAwayShowsTheMailThatCameMeanwhile)
{
    setServerMail({mail(1, "old")});
    open();
    waitForList();
    ASSERT_EQ(dialog->rows().size(), 1);

    // The window goes to the tray with the mailbox open; a mail comes and lights the dot.
    window.hide();
    // The dot has to be lit between hiding and showing: one lit while the mailbox is in view does
    // not bring a refresh on the return.
    mailComesWhileAway();
    window.show();
    expectTheNewMailListedAndItsDotOut();

    // Once back, only another time away asks the server again.
    window.hide();
    window.show();
    EXPECT_FALSE(dialog->isListLoading());
    // One request for the opening and one for the return after the mail came. The second time away
    // had no dot lit in it and adds none.
    EXPECT_EQ(server.record("GetSiteMsgList").size(), 2);
}

TEST_F(MailboxWindow, AMailboxUnderAMinimisedWindowShowsTheMailThatCameMeanwhile)
{
    setServerMail({mail(1, "old")});
    open();
    waitForList();

    window.showMinimized();
    // Minimising is up to the window system and may take a moment; the mail must not come before
    // it has happened.
    ASSERT_TRUE(test::waitUntil([&] { return window.isMinimized(); }));
    mailComesWhileAway();
    window.showNormal();
    expectTheNewMailListedAndItsDotOut();
}

TEST_F(MailboxWindow, MailThatComesWhileTheMailboxIsInViewLeavesTheOpenMailAndTheDot)
{
    setServerMail({mail(1, "old")});
    open();
    waitForList();
    // Lets both read marks of the opening reach the server before the dot is lit anew, so that the
    // count at the end starts from two.
    server.waitFor("ReadRedDot", 2);
    ASSERT_NE(openRow(0), nullptr);

    setServerMail({mail(2, "new"), mail(1, "old")});
    dots.applyRedDot(common::RED_POS_SITE_MSG, true);
    // Nor is it taken for mail of a time away once the window has been away and back.
    window.hide();
    window.show();

    EXPECT_FALSE(dialog->isListLoading());
    EXPECT_EQ(dialog->rows().size(), 1);
    EXPECT_EQ(dialog->selectedIndex(), 0);
    EXPECT_NE(dialog->detail(), nullptr);
    EXPECT_TRUE(dots.hasRedDot(common::RED_POS_SITE_MSG));
    // Still the two from the opening: no read mark is sent for mail that the list does not show
    // yet.
    EXPECT_EQ(server.record("ReadRedDot").size(), 2);
}

TEST_F(MailboxWindow, EachRowIsReportedOnceWhenHalfInView)
{
    // Started before the opening, because the rows in view are reported as soon as the list is
    // shown.
    testing_support::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(openTwelveMails());
    const int firstExposed = int(log.count("expose email_item"));
    EXPECT_GT(firstExposed, 0);
    // Fewer than twelve, or the scrolling below would have nothing left to report.
    EXPECT_LT(firstExposed, 12);
    QScrollBar* bar = dialog->listScrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int afterScroll = int(log.count("expose email_item"));
    EXPECT_GT(afterScroll, firstExposed);
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // Going up and down again passes rows that were reported before, and the count must not move.
    EXPECT_EQ(log.count("expose email_item"), std::size_t(afterScroll));
}

TEST_F(MailboxWindow, ARowLowInTheViewCountsOnlyThePixelsInsideIt)
{
    testing_support::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(openTwelveMails());
    const QWidget* viewport = dialog->listScrollArea()->viewport();
    const int viewHeight = viewport->height();
    int below = 0;
    // Finds the first row whose top is at or beneath the lower edge of the unscrolled view, so
    // that no pixel of it shows yet.
    while (below < dialog->rows().size() && dialog->rows()[below]->y() < viewHeight)
        ++below;
    // With no such row the index below would be out of range.
    ASSERT_LT(below, dialog->rows().size());
    const MailboxListItem* row = dialog->rows()[below];
    const std::string line = "expose email_item, email_id=" + std::to_string(row->messageId());
    ASSERT_EQ(log.count(line), 0u);
    // The row is visible from half its height inside the viewport, whose last row of pixels is
    // one above its height.
    const int half = row->height() / 2;
    // The last scroll position at which one pixel is still missing. Say the view is 600 high and
    // the row 100 high at 620: half is 50, and 620 - 550 - 1 = 69. Scrolled by 69 the row starts
    // at 551 and shows 49 pixels; by 70 it shows 50.
    const int lastHidden = row->y() - (viewHeight - half) - 1;
    const struct {
        int scroll;
        std::size_t reported;
    } steps[] = {{lastHidden, 0u}, {lastHidden + 1, 1u}};
    QScrollBar* bar = dialog->listScrollArea()->verticalScrollBar();
    for (const auto& [scroll, reported] : steps) {
        bar->setValue(scroll);
        // A scroll bar clamps a value to its range, so this makes sure the intended position was
        // really reached.
        ASSERT_EQ(bar->value(), scroll);
        EXPECT_EQ(log.count(line), reported) << "scrolled to " << scroll;
    }
}

#include "MailboxDialogTest.moc"
