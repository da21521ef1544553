/*
 * Sends exposes and clicks through EnergyExchangeReports and reads them back from an
 * AnalyticsJournal, checking event codes and parameters. The scene and entry numbers come from the
 * constructor, the coins, goods and energy from the builder used for the event, and the session
 * from the host window around the panel. A panel with no such host still reports, with an empty
 * session. The moc include at the end is needed because a Q_OBJECT class is defined in this source
 * file.
 */
#include "CaseCommerce.h"
#include "float/AnalyticsJournal.h"

#include "commerce/views/EnergyExchangeReports.h"
#include "sdk/pharox/EventIds.h"
#include "ui/window/IHostWindow.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A host window whose every page reports under a session named for it.
class SessionHost : public QWidget, public IHostWindow {
    Q_OBJECT
    Q_INTERFACES(IHostWindow)

public:
    std::string pageSessionId(int pageId) const override
    {
        // The page id is part of the answer, so asking the host about the wrong page would show up
        // as a different session.
        return "session-" + std::to_string(pageId);
    }
    void trackOverlay(QWidget*) override {}
};

// Returns a std::string by value, so a c_str() taken from it is valid only until the end of the
// full expression, as in the param() calls below.
std::string key(ReportParamKey key)
{
    return paramKeyName(key);
}

}

TEST(EnergyExchangeReports, EachEventNamesThePanelAndCarriesTheEntryTheAmountsAndTheHostsSession)
{
    float_tests::AnalyticsJournal journal;
    SessionHost host;
    // The panel is a child of the host, which is what ties its reports to a session; lonePanel
    // below has no parent.
    QWidget panel(&host);
    // 2 is expected back as scene_id and 8 as from_id; the second reporter uses 5 and 3 so that
    // mixed-up values would be noticed.
    const EnergyExchangeReports reports(test::caseCommerce(), panel, 2, 8);
    reports.expose(ElementId::ExchangePanel, reports.params());
    reports.click(ElementId::QuickSelectBtn, reports.quickAmount(60));
    reports.click(ElementId::ExchangeBtn, reports.exchange(QStringLiteral("goods-7"), 120, 240));
    QWidget lonePanel;
    const EnergyExchangeReports outside(test::caseCommerce(), lonePanel, 5, 3);
    outside.expose(ElementId::None, outside.params());

    const std::vector<float_tests::AnalyticsJournal::Event> events = journal.events();
    // Stops the test here on a wrong count, because the loop below uses the event's index to read
    // the four expected rows.
    ASSERT_EQ(events.size(), 4U);
    const char* panelPage = pageName(PageId::ExchangePanel);
    const std::string session = "session-" + std::to_string(int(PageId::ExchangePanel));
    // An empty string means the parameter reads as empty. The click on 60 fills only coins, while
    // the exchange of 120 for 240 also fills goods and energy.
    const struct {
        std::string code;
        std::string scene, from, session, coins, goods, energy;
    } expected[] = {
        {buildEventCode("expose", panelPage, elementName(ElementId::ExchangePanel)), "2", "8",
         session, "", "", ""},
        {buildEventCode("click", panelPage, elementName(ElementId::QuickSelectBtn)), "2", "8",
         session, "60", "", ""},
        {buildEventCode("click", panelPage, elementName(ElementId::ExchangeBtn)), "2", "8", session,
         "120", "goods-7", "240"},
        {buildEventCode("expose", panelPage, elementName(ElementId::None)), "5", "3", "", "", "",
         ""},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        const auto& want = expected[i];
        EXPECT_EQ(event.code, want.code) << i;
        EXPECT_EQ(event.param("scene_id"), want.scene) << i;
        EXPECT_EQ(event.param("from_id"), want.from) << i;
        EXPECT_EQ(event.param("user_status"), "0") << i;
        EXPECT_EQ(event.param(key(ReportParamKey::PageSession).c_str()), want.session) << i;
        EXPECT_EQ(event.param(key(ReportParamKey::StarcoinNum).c_str()), want.coins) << i;
        EXPECT_EQ(event.param(key(ReportParamKey::SkuId).c_str()), want.goods) << i;
        EXPECT_EQ(event.param(key(ReportParamKey::EnergyNum).c_str()), want.energy) << i;
    }
}

TEST(EnergyExchangeReports, AllOfTheBalanceCountsAsNoCoins)
{
    QWidget panel;
    const EnergyExchangeReports reports(test::caseCommerce(), panel, 2, 8);
    // An amount of 0 stands for the whole balance and is written as "0", not left out.
    const ReportParams all = reports.quickAmount(0);
    EXPECT_EQ(all.at(key(ReportParamKey::StarcoinNum)), "0");
    // The quick amount adds to what every event carries and takes nothing away.
    ReportParams base = reports.params();
    // Adding this one key to the common parameters and comparing the whole sets catches both a
    // lost and an unexpected parameter.
    base[key(ReportParamKey::StarcoinNum)] = "0";
    EXPECT_EQ(all, base);
}

#include "EnergyExchangeReportsTest.moc"
