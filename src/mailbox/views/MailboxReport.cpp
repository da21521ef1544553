/*
 * Builds the parameters of mailbox reports and sends clicks and exposures through one shared
 * send(), which differs only in the report function it is given.
 */
#include "mailbox/views/MailboxReport.h"

#include "ui/window/IHostWindow.h"

#include <QString>

#include <exception>

namespace mailboxreport {

// A null `isRedPoint`, or a null or empty `url`, leaves its key out instead of sending an empty
// value.
ReportParams params(qint64 messageId, const char* isRedPoint, const QString* url)
{
    ReportParams built{{paramKeyName(ReportParamKey::EmailId), std::to_string(messageId)}};
    if (isRedPoint)
        built[paramKeyName(ReportParamKey::IsRedPoint)] = isRedPoint;
    if (url && !url->isEmpty())
        built[paramKeyName(ReportParamKey::Url)] = url->toStdString();
    return built;
}

namespace {

template <typename Report>
bool send(const QWidget* widget, ElementId element, ReportParams params, Report report)
{
    // Keeps a standard exception from reaching the event handlers that report. True means that
    // nothing was thrown, the session lookup included.
    try {
        const int page = int(PageId::EmailWindow);
        report(element, PageId::EmailWindow, IHostWindow::pageSessionIn(widget, page),
               std::move(params));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}

bool click(const QWidget* widget, ElementId element, ReportParams params)
{
    return send(widget, element, std::move(params), &reportClick);
}

bool expose(const QWidget* widget, ElementId element, ReportParams params)
{
    return send(widget, element, std::move(params), &reportExpose);
}

}
