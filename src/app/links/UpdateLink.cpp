#include "app/links/UpdateLink.h"

#include "app/instance/SingleInstance.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "game/BuddyPlayStatus.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowManager.h"
#include "platform/Folders.h"
#include "sdk/pharox/EventIds.h"
#include "updater/AppUpdateManager.h"
#include "updater/UpdateHost.h"

#include <QCoreApplication>

namespace lumiaro {

namespace {

/// The updater's view of the program: the chat page of the host window and its tip bar.
class ProgramUpdateHost : public UpdateHost {
public:
    explicit ProgramUpdateHost(QObject* parent)
        : UpdateHost(parent)
    {
        MainWindowManager& windows = MainWindowManager::instance();
        connect(&windows, &MainWindowManager::mainWindowCreated, this,
                [this](QWidget*) { emit chatPageCreated(); });
        // The play session's record that the navigator was handed.
        connect(&windows.playStatus(), &buddy::BuddyPlayStatus::playingChanged, this,
                &UpdateHost::playingChanged);
    }

    QWidget* chatPage() const override { return MainWindowManager::instance().chatPage(); }
    QWidget* dialogHost() const override
    {
        const MainWindow* window = MainWindowManager::instance().hostWindow();
        return window ? window->contentArea() : nullptr;
    }
    void showUpdateTip(std::function<void()> later, std::function<void()> install) override
    {
        if (chatpage::BotPanels* panels = botPanels())
            panels->showUpdateTip(std::move(later), std::move(install));
    }
    void hideUpdateTip() override
    {
        if (chatpage::BotPanels* panels = botPanels())
            panels->hideUpdateTip();
    }
    bool isPlaying() const override { return MainWindowManager::instance().playStatus().playing(); }
    std::string updatePageSession() const override
    {
        return MainWindowManager::instance().pageSessionId(static_cast<int>(PageId::AppUpdate));
    }
    void releaseSingleInstance() override { releaseSingleInstanceMutex(); }
    void acquireSingleInstance() override { acquireSingleInstanceMutex(); }

private:
    static chatpage::BotPanels* botPanels()
    {
        auto* page = qobject_cast<ChatMainPage*>(MainWindowManager::instance().chatPage());
        return page ? page->botPanels() : nullptr;
    }
};

}

void startAppUpdates(const std::string& version)
{
    static ProgramUpdateHost* host = new ProgramUpdateHost(QCoreApplication::instance());
    AppUpdateManager::instance().start(host, version,
                                       QString::fromStdString(platform::programFolder().string()));
}

}
