/*
 * Builds the analytics events and hands them to PharoxClient. The public functions fix the event's
 * name and go through a page, element or game helper, or straight to reportPharoxEvent, which adds
 * the code and its parts to the parameters and reports with normal priority. The parameter map is
 * taken by value and moved down this path, so the additions do not touch a map the caller keeps.
 * No state is held between calls.
 */
#include "sdk/pharox/Events.h"

#include "sdk/pharox/PharoxClient.h"

namespace {

// A capacity hint only; a longer code still fits, at the cost of another allocation.
constexpr std::size_t kEventCodeReserve = 79;
constexpr char kApp[] = "app";
constexpr char kGame[] = "game";

// An empty value adds no key, and leaves in place what the caller already put under it.
void setUnlessEmpty(ReportParams& params, ReportParamKey key, const std::string& value)
{
    if (!value.empty())
        params[paramKeyName(key)] = value;
}

void reportPage(const char* name, PageId page, const std::string& pageSession, ReportParams params)
{
    setUnlessEmpty(params, ReportParamKey::PageSession, pageSession);
    reportPharoxEvent(name, pageName(page), "", std::move(params));
}

void reportElement(const char* name, ElementId element, PageId page, const std::string& pageSession,
                   ReportParams params)
{
    setUnlessEmpty(params, ReportParamKey::PageSession, pageSession);
    reportPharoxEvent(name, pageName(page), elementName(element), std::move(params));
}

void reportGame(const char* name, const std::string& gameSessionId, ReportParams params)
{
    setUnlessEmpty(params, ReportParamKey::GameSessionid, gameSessionId);
    reportPharoxEvent(name, "", kGame, std::move(params));
}

}

// Null counts as empty for all three parts. "click", "home_page" and "login" give
// "click#home_page#login"; without a page the result is "click#login", with no doubled "#".
std::string buildEventCode(const char* name, const char* pgid, const char* eid)
{
    std::string code;
    code.reserve(kEventCodeReserve);
    code = name ? name : "";
    for (const char* part : {pgid, eid}) {
        if (part && *part) {
            code += '#';
            code += part;
        }
    }
    return code;
}

void reportPharoxEvent(const char* name, const char* pgid, const char* eid, ReportParams params)
{
    const std::string code = buildEventCode(name, pgid, eid);
    // Assigned, not inserted: a caller's entry under one of these four keys must give way, so that
    // the parameters agree with the code.
    params["event_code"] = code;
    params["event_name"] = name ? name : "";
    params["pgid"] = pgid ? pgid : "";
    params["eid"] = eid ? eid : "";
    PharoxClient::Report(code, params, Pharox::RequestPriority::Normal, std::string());
}

void reportPageIn(PageId page, const std::string& pageSession, ReportParams params)
{
    reportPage("pgin", page, pageSession, std::move(params));
}

void reportPageOut(PageId page, const std::string& pageSession, ReportParams params)
{
    reportPage("pgout", page, pageSession, std::move(params));
}

void reportClick(ElementId element, PageId page, const std::string& pageSession,
                 ReportParams params)
{
    reportElement("click", element, page, pageSession, std::move(params));
}

void reportExpose(ElementId element, PageId page, const std::string& pageSession,
                  ReportParams params)
{
    reportElement("expose", element, page, pageSession, std::move(params));
}

void reportAppIn(ReportParams params)
{
    reportPharoxEvent("appin", "", kApp, std::move(params));
}

void reportAppInHot(HotLaunchTrigger trigger, ReportParams params)
{
    // Set on top of the caller's parameters, so the argument wins over a "trigger" entry in the
    // map.
    params[paramKeyName(ReportParamKey::Trigger)] = hotLaunchTriggerName(trigger);
    reportPharoxEvent("appin_hot", "", kApp, std::move(params));
}

void reportAppOut(ReportParams params)
{
    reportPharoxEvent("appout", "", kApp, std::move(params));
}

void reportGameStart(const std::string& gameSessionId, ReportParams params)
{
    reportGame("gamestart", gameSessionId, std::move(params));
}

void reportGameIn(const std::string& gameSessionId, ReportParams params)
{
    reportGame("gamein", gameSessionId, std::move(params));
}

void reportGameOut(const std::string& gameSessionId, ReportParams params)
{
    reportGame("gameout", gameSessionId, std::move(params));
}

void reportLaunchPayment(PageId page, ReportParams params)
{
    reportPharoxEvent("launch_payment", pageName(page), "", std::move(params));
}
