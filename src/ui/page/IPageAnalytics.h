#pragma once

#include "sdk/pharox/Events.h"

#include <QObject>

/// A page or overlay whose coming into view and leaving it are reported.
class IPageAnalytics {
public:
    virtual ~IPageAnalytics() = default;

    /// `PageId{}` for a page that is not tracked.
    virtual PageId pageId() const = 0;

    /// Added to both of the page's reports.
    virtual ReportParams extraParams() const { return {}; }
};

Q_DECLARE_INTERFACE(IPageAnalytics, "com.corvane.vel.lumiaro.IPageAnalytics")
