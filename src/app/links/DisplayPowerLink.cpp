#include "app/links/DisplayPowerLink.h"

#include "app/display/MonitorPowerEventFilter.h"
#include "chat/mainpage/ChatMainPage.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

void linkDisplayPower(MainWindowManager& windows, MonitorPowerEventFilter& power)
{
    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, &power,
                     [&power](QWidget* page) {
                         auto* chat = qobject_cast<ChatMainPage*>(page);
                         if (!chat)
                             return;
                         // A page mounted again is announced again; it still hears each once.
                         QObject::connect(&power, &MonitorPowerEventFilter::displayOff, chat,
                                          &ChatMainPage::onDisplayOff, Qt::UniqueConnection);
                         QObject::connect(&power, &MonitorPowerEventFilter::displayOn, chat,
                                          &ChatMainPage::onDisplayOn, Qt::UniqueConnection);
                     });
}

}
