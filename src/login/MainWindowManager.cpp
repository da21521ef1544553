#include "login/MainWindowManager.h"

#include "core/log/Log.h"
#include "net/NyoWebSocketClient.h"
#include "ui/toast/ToastWidget.h"

namespace lumiaro {
namespace {

constexpr char kTag[] = "MainWindowManager";
constexpr int kToastMs = 3000;

}

MainWindowManager& MainWindowManager::instance()
{
    static MainWindowManager manager;
    return manager;
}

MainWindowManager::~MainWindowManager() = default;

MainWindow* MainWindowManager::ensureHostWindow()
{
    if (m_hostWindow)
        return m_hostWindow;
    if (m_shutDown)
        return nullptr;
    auto* host = new MainWindow;
    m_hostWindow = host;
    host->setAttribute(Qt::WA_DeleteOnClose, false);
    writeLog(LogInfo, kTag, "ensureHostWindow: created host MainWindow (S8 pre-main lifecycle)");
    return m_hostWindow;
}

void MainWindowManager::raiseHostWindow()
{
    MainWindow* host = m_hostWindow;
    if (!host)
        return;
    if (host->isMinimized())
        host->setWindowState(host->windowState() & ~Qt::WindowMinimized);
    host->show();
    host->raise();
    host->activateWindow();
}

NyoWebSocketClient* MainWindowManager::mainWs()
{
    if (!m_mainWs && !m_shutDown) {
        m_mainWs = new NyoWebSocketClient({.mainConnect = true, .logTag = "MainWS"}, this);
        writeLog(LogInfo, kTag, "MainWS 已创建, client=%p", static_cast<void*>(m_mainWs));
    }
    return m_mainWs;
}

void MainWindowManager::closeMainWs()
{
    if (MainWindow* host = m_hostWindow) {
        host->close();
        emit mainWindowDestroyed();
        m_hostWindow.clear();
        delete host;
    } else {
        emit mainWindowDestroyed();
    }
    if (m_mainWs) {
        m_mainWs->destroySocket();
        writeLog(LogInfo, kTag, "closeMainWs: client=%p", static_cast<void*>(m_mainWs));
    }
}

void MainWindowManager::shutdown()
{
    if (m_shutDown)
        return;
    closeMainWs();
    m_shutDown = true;
    delete std::exchange(m_mainWs, nullptr);
}

void MainWindowManager::showToast(const QString& text)
{
    QWidget* anchor = nullptr;
    if (MainWindow* host = m_hostWindow)
        anchor = host->currentPage() ? host->currentPage() : host->contentArea();
    ToastWidget::show(anchor, text, kToastMs, false);
}

}
