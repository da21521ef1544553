#pragma once

#include <QObject>

#include <map>
#include <string>

/// A page or overlay whose coming into view and leaving it are reported.
class IPageAnalytics {
public:
    using Params = std::map<std::string, std::string>;

    virtual ~IPageAnalytics() = default;

    /// An id of the analytics page table; 0 for a page that is not tracked.
    virtual int pageId() const = 0;

    /// Added to both of the page's reports.
    virtual Params extraParams() const { return {}; }
};

Q_DECLARE_INTERFACE(IPageAnalytics, "com.corvane.vel.lumiaro.IPageAnalytics")
