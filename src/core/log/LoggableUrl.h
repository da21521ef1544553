#pragma once

#include <QString>
#include <QUrl>

/// The address as logs and analytics show it: a query may hold a token.
inline QString loggableUrl(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}
