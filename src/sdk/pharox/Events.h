#pragma once

#include "sdk/pharox/EventIds.h"

#include <map>
#include <string>

/// An event's parameters, by key. The report functions own the map they are given.
using ReportParams = std::map<std::string, std::string>;

/// The event's code: the name, then "#" and the page name and "#" and the element name, each
/// only when it is not empty.
std::string buildEventCode(const char* name, const char* pgid, const char* eid);

/// The one road of every event to the analytics kit: sets "event_code", "event_name", "pgid" and
/// "eid" (replacing the caller's) and hands the event over, also before the kit started.
void reportPharoxEvent(const char* name, const char* pgid, const char* eid, ReportParams params);

/// "pgin" and "pgout" of a page; "page_session" is set when the session is not empty.
void reportPageIn(PageId page, const std::string& pageSession, ReportParams params = {});
void reportPageOut(PageId page, const std::string& pageSession, ReportParams params = {});

/// "click" and "expose" of an element on a page; "page_session" as above.
void reportClick(ElementId element, PageId page, const std::string& pageSession,
                 ReportParams params = {});
void reportExpose(ElementId element, PageId page, const std::string& pageSession,
                  ReportParams params = {});

/// The program's start, its coming to the front (with "trigger") and its end.
void reportAppIn(ReportParams params = {});
void reportAppInHot(HotLaunchTrigger trigger, ReportParams params = {});
void reportAppOut(ReportParams params = {});

/// A play session's events; "game_sessionid" is set when the id is not empty.
void reportGameStart(const std::string& gameSessionId, ReportParams params = {});
void reportGameIn(const std::string& gameSessionId, ReportParams params = {});
void reportGameOut(const std::string& gameSessionId, ReportParams params = {});

/// The start of a web payment from a page.
void reportLaunchPayment(PageId page, ReportParams params = {});
