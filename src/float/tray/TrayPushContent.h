#pragma once

#include <QList>
#include <QString>

namespace lumiaro {

/// One common notification as the tray shows it.
struct TrayPushContent {
    QString title;
    QString avatarUrl;
    QString content;
    QString jumpUrl;
    QString buttonText;
    QList<QString> arrivalStatUrls;
    QList<QString> exposureStatUrls;
    QList<QString> clickStatUrls;
};

}
