#include "app/links/UpdateLink.h"

#include "app/instance/SingleInstance.h"
#include "app/links/ProgramUpdates.h"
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
    ProgramUpdateHost(MainWindowManager& windows, QObject* parent)
        : UpdateHost(parent)
        , m_windows(windows)
    {
        connect(&windows, &MainWindowManager::mainWindowCreated, this,
                [this](QWidget*) { emit chatPageCreated(); });
        // The play session's record that the navigator was handed.
        connect(&windows.playStatus(), &buddy::BuddyPlayStatus::playingChanged, this,
                &UpdateHost::playingChanged);
    }

    QWidget* chatPage() const override { return m_windows.chatPage(); }
    QWidget* dialogHost() const override
    {
        const MainWindow* window = m_windows.hostWindow();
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
    bool isPlaying() const override { return m_windows.playStatus().playing(); }
    std::string updatePageSession() const override
    {
        return m_windows.pageSessionId(static_cast<int>(PageId::AppUpdate));
    }
    void releaseSingleInstance() override { releaseSingleInstanceMutex(); }
    void acquireSingleInstance() override { acquireSingleInstanceMutex(); }

private:
    chatpage::BotPanels* botPanels() const
    {
        auto* page = qobject_cast<ChatMainPage*>(m_windows.chatPage());
        return page ? page->botPanels() : nullptr;
    }

    MainWindowManager& m_windows;
};

}

void startAppUpdates(ProgramUpdates& updates, MainWindowManager& windows,
                     const std::string& version)
{
    static ProgramUpdateHost* host = new ProgramUpdateHost(windows, QCoreApplication::instance());
    updates.updater().start(host, version,
                            QString::fromStdString(platform::programFolder().string()));
}

}
