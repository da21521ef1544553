#pragma once

#include "sdk/pharox/Events.h"

#include <QtGlobal>

class QWidget;

/// The mailbox's analytics: every report is on its own page, in the session the host window
/// gives that page.
namespace mailboxreport {

/// `email_id`, and `is_red_point` or `url` when given.
ReportParams params(qint64 messageId, const char* isRedPoint = nullptr,
                    const QString* url = nullptr);

/// False when the report could not be built or sent; the caller logs and goes on.
bool click(const QWidget* widget, ElementId element, ReportParams params);
bool expose(const QWidget* widget, ElementId element, ReportParams params);

}
