#pragma once

#include <QString>
#include <QUrlQuery>

namespace lumiaro {

class NavTarget;

/// An in-program link, parsed.
struct NavLink {
    QString route;
    QString subRoute;
    QString query;
    QString shortText; ///< For log lines only.
};

/// Dispatches links from inside the program: web links to the browser, "vyr://" (or
/// "lumiaro://") links to their routes. GUI thread.
class NavRouter {
public:
    enum Result : int { Ok = 0, Rejected = 1, LinkInvalid = 2, Deduped = 3, Blocked = 4 };

    static constexpr qsizetype kMaxLinkLength = 2048;
    static constexpr qint64 kDedupeMs = 1000;

    explicit NavRouter(NavTarget& target);

    /// `source` is a hot-launch trigger, handed to the main window's activation.
    int dispatch(const QString& url, int source);

    /// Either may be null.
    static bool parseLink(const QString& text, NavLink* out, QString* reason);

    /// The first item `key` (letter case ignored); empty when absent.
    static QString queryValue(const QUrlQuery& query, const QString& key);

private:
    int invokeRoute(const NavLink& link, int source);
    int runHandler(const QString& route, const NavLink& link, const QUrlQuery& query);
    int routeChat(const QUrlQuery& query);
    int routeHall(const NavLink& link);
    int routeEnergy(const QUrlQuery& query);
    int routeSettings(const QUrlQuery& query);

    NavTarget& m_target;
    QString m_lastLink;
    qint64 m_lastDispatchMs = 0;
};

}
