#include "app/VyrApp.h"

#include "account/AgentInfoManager.h"
#include "app/AppStyle.h"
#include "app/console/DebugConsole.h"
#include "app/display/MonitorPowerEventFilter.h"
#include "app/display/PlayEndDeferral.h"
#include "app/display/ResolutionChangeDialog.h"
#include "app/display/ScreenChangeDetector.h"
#include "app/instance/ProgramEnd.h"
#include "app/instance/SingleInstance.h"
#include "app/instance/ThreadsEnd.h"
#include "app/launch/AppLaunchReporter.h"
#include "app/links/CommerceLink.h"
#include "app/links/DisplayPowerLink.h"
#include "app/links/EnvironmentLink.h"
#include "app/links/FloatLink.h"
#include "app/links/GameLink.h"
#include "app/links/GamePlayLink.h"
#include "app/links/GameVisionLink.h"
#include "app/links/MailboxLink.h"
#include "app/links/OpenNavUrl.h"
#include "app/links/PetEngineLink.h"
#include "app/links/RoomSceneLink.h"
#include "app/links/SettingsLink.h"
#include "app/links/SkinLink.h"
#include "app/links/TrayLink.h"
#include "app/links/VoiceChangerLink.h"
#include "app/session/LoginLink.h"
#include "app/session/MainConnectionLink.h"
#include "app/session/SessionLink.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "audio/devices/WatchedAudioDevices.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "chat/model/voice/VoiceCallSession.h"
#include "commerce/CommerceService.h"
#include "commerce/PlayEnergyQualify.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "core/log/Log.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/VyrPopupBall.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/HostGameWatch.h"
#include "game/detect/StartProcessList.h"
#include "game/pbz/PbzGameDataReceiver.h"
#include "login/LoginCoordinator.h"
#include "mailbox/MailboxService.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "pet/skin/DailySkinManager.h"
#include "platform/desktop/SystemNotifications.h"
#include "sdk/pharox/Events.h"
#include "sdk/pharox/PharoxClient.h"
#include "sdk/services/ServiceSettings.h"
#include "settings/host/SettingsHost.h"
#include "settings/sync/SettingsSyncService.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/imagekit/ImageManager.h"
#include "ui/imagekit/StartPictures.h"
#include "ui/style/DpiUtils.h"
#include "ui/style/FontManager.h"
#include "ui/text/BuiltInTexts.h"
#include "ui/web/WebView2Widget.h"
#include "ui/window/FirstShownWindow.h"
#include "vision/consent/ScreenRecordPermissionManager.h"
#include "voicechanger/VoiceChanger.h"

#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <string>

namespace {

constexpr char kDisplayName[] = "澜屿境";
constexpr char kCompiledQtVersion[] = QT_VERSION_STR;
constexpr int kDefaultFontPixelSize = 12;
/// How long the start's reading of the processes may serve a start whose first window is slow to
/// show; past it, looks read the system again.
constexpr std::chrono::seconds kStartProcessesServedFor{5};

/// Makes `record`, when there is one, the application's last child, so that it goes after every
/// other one, whichever of them reads it as it goes.
void goesAfterTheOtherChildren(QObject& application, QObject* record)
{
    if (!record)
        return;
    record->setParent(nullptr);
    record->setParent(&application);
}

const char* triggerName(int trigger)
{
    return hotLaunchTriggerName(static_cast<HotLaunchTrigger>(trigger));
}

}

VyrApp::VyrApp(int& argc, char** argv, lumiaro::HotkeyManager& hotkeys,
               wgc::WindowCapturer& capturer)
    : QApplication(argc, argv)
    , m_hotkeys(hotkeys)
    , m_capturer(capturer)
    , m_pbzReceiver(std::make_unique<lumiaro::PbzGameDataReceiver>(lumiaro::pbzPipeNameForUser()))
{
    FontManager::readInstalledFontsAhead();
    BuiltInTexts::install(*this);
    QCoreApplication::setApplicationName(QStringLiteral("lumiaro"));
    // The picture kit's start-up values, before any page asks it for a picture; its cache folder
    // is under the application's name, so after that is set.
    ImageManager::instance().configure(ImageKitConfig{});
    m_devices = WatchedAudioDevices::install(this);
    // Through the pixmap cache: the tray's icon is the same picture and finds it decoded.
    setWindowIcon(
        QIcon(lumiaro::readPixmapFile(QStringLiteral(":/Lumiaro/resources/app_icon.png"))));
}

VyrApp::~VyrApp()
{
    writeLog(LogInfo, "ExitTrace", "~VyrApp begin");
    FontManager::finishReadingFontsAhead();
    // A start that ends before its first window showed still holds its reading of the processes:
    // its worker is waited for here, not among the program's last statics that it reads.
    lumiaro::game::startprocesses::letGo();
    delete std::exchange(m_pbzSession, nullptr);
    if (std::unique_ptr<lumiaro::PbzGameDataReceiver> receiver = std::move(m_pbzReceiver)) {
        receiver->advanceGeneration();
        receiver->requestInterruption();
        receiver->stop();
        receiver->wait();
    }
    if (m_screenChangeDetector)
        m_screenChangeDetector->stop();
    if (m_resolutionDialog) {
        m_resolutionDialog->close();
        m_resolutionDialog->deleteLater();
        m_resolutionDialog.clear();
    }
    reportAppExit(QStringLiteral("normal"));
    PharoxClient::UninitSDK();
    if (m_windows)
        m_windows->shutdown();
    if (m_mainConnection)
        m_mainConnection->shutdown();
    delete std::exchange(m_powerFilter, nullptr);
    delete std::exchange(m_screenChangeDetector, nullptr);
    lumiaro::endApplicationThreads(m_gameWatch.data());
    goesAfterTheOtherChildren(*this, m_callVolume);
    goesAfterTheOtherChildren(*this, m_globalVolume);
    goesAfterTheOtherChildren(*this, m_play);
    goesAfterTheOtherChildren(*this, m_agents);
    goesAfterTheOtherChildren(*this, m_notifier);
    goesAfterTheOtherChildren(*this, m_bubbles);
    goesAfterTheOtherChildren(*this, m_bridges);
    // The application's children that capture sound (the voice changer's among them) read the
    // devices until they go.
    goesAfterTheOtherChildren(*this, m_devices);
}

bool VyrApp::startup(lumiaro::MainWindowManager& windows, lumiaro::ProgramUpdates& updates,
                     AppLaunchReporter& launches)
{
    writeLog(LogInfo, "Main", "Qt Version: %s (runtime), %s (compiled)", qVersion(),
             kCompiledQtVersion);
    // The first page's style sheets read pictures of no named format, and the first such read
    // loads every image plug-in; a worker loads them while the start waits on the sign-in.
    lumiaro::preloadImagePlugins();
    // The first page's own pictures are decoded on workers in the same wait, from the list that
    // the last start left of what it read before its first window showed.
    warmStartPictures();
    // The first page and the game watch each look for running games before the first window
    // shows; a worker reads the processes once for both in the same wait.
    lumiaro::game::startprocesses::readAhead(kStartProcessesServedFor);
    runAfterFirstWindowShown(this, [] { lumiaro::game::startprocesses::letGo(); });
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The navigator, handed down from here to what opens, reads or follows its pages.
    m_windows = &windows;
    m_launches = &launches;
    lumiaro::setUpNavLinks(
        windows,
        [app = QPointer(this)](int source) {
            if (!app)
                return false;
            app->activateMainWindow(source);
            return true;
        },
        &launches);
    m_programEnd = new lumiaro::ProgramEnd(this);
    m_programEnd->follow(windows);
    connect(this, &QGuiApplication::applicationStateChanged, this,
            &VyrApp::onApplicationStateChanged);
    DpiUtils::initScale();
    logStartupScreen();
    applyDefaultFont();
    setStyleSheet(AppStyle::application());
    startDisplayWatchers();
    lumiaro::startSession();
    WebView2Widget::prewarmEnvironment();
    // The first look at the sound devices loads the media backend and its codecs, a third of the
    // shared objects of the process; the first page plays nothing, so it looks once the page is
    // on the screen, still long before anything is said.
    runAfterFirstWindowShown(this, [] { AudioDeviceWatcher::instance(); });
    // Made where the launch reports first heard the sign-ins, and before the links that hear
    // them after those reports.
    m_settingsSync = std::make_unique<SettingsSyncService>();
    // Made silently, before the login flow that forgets it at a logout and opens the character
    // selection over it.
    m_agents = new AgentInfoManager(this);
    m_login = std::make_unique<lumiaro::LoginCoordinator>(*m_settingsSync, *m_agents);
    launches.followLogin(*m_login);
    launches.followWindows(windows);
    m_redDots = std::make_unique<RedDotService>();
    // The play session's record, made here and handed down to whoever reads it.
    m_play = new lumiaro::buddy::BuddyPlayStatus(this);
    lumiaro::buddy::BuddyPlayStatus& play = *m_play;
    // A resolution change during play waits for the play's end: the prompt covers the screen.
    m_resolutionPending =
        new lumiaro::PlayEndDeferral(play, [this] { onResolutionChanged(); }, this);
    m_commerce = std::make_unique<CommerceService>(play);
    m_energyCheck = std::make_unique<commerce::PlayEnergyQualify>(*m_commerce);
    play.setEnergyCheck(m_energyCheck.get());
    // The desktop's bubbles and cards, which the pushes, the float window and the console show,
    // and the tray, which the pushes blink and the float window names the character in.
    m_bubbles = new platform::SystemNotifications(this);
    m_notifier = new DesktopNotifier(*m_bubbles, this);
    m_tray = std::make_unique<lumiaro::tray::TrayController>();
    m_mainConnection = lumiaro::startMainConnection(this, windows, *m_redDots, *m_commerce, play,
                                                    *m_settingsSync, *m_notifier, *m_tray);
    m_playScreens = std::make_unique<lumiaro::GamePlayScreens>();
    m_pbzSession = lumiaro::linkGamePlay(*m_pbzReceiver, this, windows, *m_playScreens, play);
    lumiaro::linkLoginFlow(*m_login, windows, *m_redDots);
    const lumiaro::GameLinks games = lumiaro::linkGames(*this, windows, play);
    m_gameWatch = games.watch;
    m_playScreens->session = games.session;
    m_screenRecord = std::make_unique<lumiaro::vision::ScreenRecordPermissionManager>();
    lumiaro::linkGameVision(this, windows, m_pbzReceiver.get(), play, *m_screenRecord, m_capturer,
                            *m_notifier);
    lumiaro::linkPetEngine(*this);
    // What the server has said of the characters, handed down to the navigator's rooms, the
    // room scene and the float window.
    AgentInfoManager& agents = *m_agents;
    windows.setAgents(agents);
    // The call's voice switch and volume, which each room's call and the float window's mini
    // menus share.
    m_callVolume = new lumiaro::CallModeVolumeService(this);
    windows.setCallVolume(*m_callVolume);
    // The speaker switch and the voice's volume outside calls, which each room's voice and input
    // and the settings' uploads share.
    m_globalVolume = new lumiaro::GlobalVolumeService(this);
    windows.setGlobalVolume(*m_globalVolume);
    m_skins = std::make_unique<lumiaro::botskin::DailySkinManager>();
    lumiaro::linkSkins(*this, windows, *m_skins, *m_login);
    // The cashier's web page, which goes as the application is about to quit.
    auto* pay = new KassoPayBridge(this);
    pay->goWithTheApplicationQuit();
    lumiaro::linkCommerce(windows, *m_commerce, *pay, *m_skins, *m_login);
    m_mailbox = std::make_unique<MailboxService>();
    lumiaro::linkRoomScene(windows, *m_mailbox, *m_redDots, agents, *m_commerce);
    lumiaro::linkMailbox(windows, *m_mailbox, *m_redDots, *m_login);
    lumiaro::linkDisplayPower(windows, *m_powerFilter);
    const lumiaro::FloatAppHooks floatApp{
        .activateMainWindow =
            [app = QPointer(this)](int trigger) {
                if (app)
                    app->activateMainWindow(trigger);
            },
        .programEnd = m_programEnd,
        .screenRecord = m_screenRecord.get(),
        .gameWatch = games.watch,
    };
    lumiaro::FloatWindowCoordinator* floatWindow =
        lumiaro::linkFloatWindow(this, windows, *games.session, m_hotkeys, agents, *m_callVolume,
                                 *m_settingsSync, *m_login, *m_notifier, *m_tray, floatApp);
    m_playScreens->floatWindow = floatWindow;
    m_settingsHost = std::make_unique<lumiaro::settings::SettingsHost>();
    lumiaro::linkSettings(*this, windows, m_hotkeys, *m_settingsHost,
                          {.floatWindow = floatWindow,
                           .session = games.session,
                           .games = games.list,
                           .sync = m_settingsSync.get(),
                           .globalVolume = m_globalVolume,
                           .login = m_login.get(),
                           .screenRecord = m_screenRecord.get(),
                           .updates = &updates});
    lumiaro::linkTray(
        *this, *m_tray,
        [app = QPointer(this)](int trigger) {
            if (app)
                app->activateMainWindow(trigger);
        },
        windows, *m_programEnd);
    // The bridge into the virtual cable, which the voice changer and the mouth substitute over it
    // share; the mouth substitute is a child of the application, so the bridge goes after it.
    m_bridges = new lumiaro::AudioBridgeManager(this);
    m_voiceChanger = std::make_unique<lumiaro::VoiceChanger>(*m_bridges);
    lumiaro::linkVoiceChanger(*this, windows, *m_voiceChanger, *floatWindow, *games.session,
                              *games.watch, m_hotkeys);
    lumiaro::linkEnvironment(this, *m_login, &VyrApp::restartApp);
    lumiaro::console::installDebugConsole(windows, *m_notifier);
    m_login->triggerLogin();
    showServiceProblem();
    return true;
}

void VyrApp::warmStartPictures()
{
    const QString list = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                             .filePath(QStringLiteral("start-pictures.txt"));
    lumiaro::startpictures::warm(list);
    runAfterFirstWindowShown(this, [list] { lumiaro::startpictures::keep(list); });
}

void VyrApp::logStartupScreen() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 0, 0);
    const QByteArray name = screen ? screen->name().toLocal8Bit() : QByteArray();
    writeLog(LogInfo, "DpiTrace",
             "startup dpi: screenCount=%d primary='%s' geo=%dx%d+%d+%d avail=%dx%d+%d+%d "
             "dpr=%.3f logicalDpi=%.1fx%.1f physicalDpi=%.1fx%.1f",
             int(QGuiApplication::screens().size()), name.constData(), geometry.width(),
             geometry.height(), geometry.x(), geometry.y(), available.width(), available.height(),
             available.x(), available.y(), screen ? screen->devicePixelRatio() : -1.0,
             screen ? screen->logicalDotsPerInchX() : -1.0,
             screen ? screen->logicalDotsPerInchY() : -1.0,
             screen ? screen->physicalDotsPerInchX() : -1.0,
             screen ? screen->physicalDotsPerInchY() : -1.0);
}

void VyrApp::applyDefaultFont()
{
    FontManager::loadFonts();
    const QString family = FontManager::family(FontManager::Regular);
    if (family.isEmpty()) {
        writeLog(LogWarning, "FontManager", "ApplyAsDefault skipped: font not loaded (style=%d)",
                 int(FontManager::Regular));
        writeLog(LogWarning, "FontManager",
                 "Failed to apply Source Han Sans as default font, using system default.");
        return;
    }
    QFont font = FontManager::font(FontManager::Regular, kDefaultFontPixelSize);
    font.setFamily(family);
    font.setStyleName(QStringLiteral("Regular"));
    font.setPixelSize(kDefaultFontPixelSize);
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
}

void VyrApp::startDisplayWatchers()
{
    delete std::exchange(m_screenChangeDetector, new lumiaro::ScreenChangeDetector(this));
    connect(m_screenChangeDetector, &lumiaro::ScreenChangeDetector::resolutionChanged, this,
            &VyrApp::onResolutionChanged);
    QTimer::singleShot(0, this, [this] {
        if (m_screenChangeDetector)
            m_screenChangeDetector->start();
    });

    delete std::exchange(m_powerFilter, new lumiaro::MonitorPowerEventFilter(this));
    QTimer::singleShot(0, this, [this] {
        if (!m_powerFilter)
            return;
        m_powerFilter->tryRegister();
        writeLog(LogInfo, "MonitorPower", "MonitorPowerEventFilter installed at app process level");
    });
    connect(m_powerFilter, &lumiaro::MonitorPowerEventFilter::systemResumed, this,
            &VyrApp::forwardSystemResume);
}

void VyrApp::onApplicationStateChanged(Qt::ApplicationState state)
{
    writeLog(LogInfo, "Main", "Application state changed: %d", int(state));
}

void VyrApp::activateMainWindow(int trigger)
{
    writeLog(LogInfo, "ExitTrace", "activateMainWindow: source=%s", triggerName(trigger));
    if (m_launches)
        m_launches->reportHotLaunch(trigger);
    if (m_windows && m_windows->hostWindow()) {
        m_windows->raiseHostWindow();
    } else {
        writeLog(LogInfo, "LoginCoordinator", "resumeSession");
        m_login->triggerLogin();
    }
    if (m_playScreens && m_playScreens->floatWindow) {
        if (VyrPopupBall* ball = m_playScreens->floatWindow->builtBall(); ball && ball->isVisible())
            ball->raise();
    }
    if (m_tray)
        lumiaro::stopTrayFlashAfterActivation(*m_tray);
    if (m_serviceNotice) {
        m_serviceNotice->show();
        m_serviceNotice->raise();
        m_serviceNotice->activateWindow();
    }
}

void VyrApp::onResolutionChanged()
{
    if (m_resolutionPending && m_resolutionPending->holdWhilePlaying())
        return;
    if (m_resolutionDialog) {
        writeLog(LogInfo, "ScreenChange", "onResolutionChanged: dialog already shown, skip");
        return;
    }
    auto* dialog = new lumiaro::ResolutionChangeDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_resolutionDialog = dialog;
    connect(dialog, &lumiaro::ResolutionChangeDialog::confirmed, this, [this] {
        writeLog(LogInfo, "ScreenChange", "user confirmed restart → VyrApp::restartApp");
        m_resolutionDialog.clear();
        restartApp();
    });
    connect(dialog, &lumiaro::ResolutionChangeDialog::cancelled, this, [this] {
        writeLog(LogInfo, "ScreenChange", "user cancelled restart → keep current display");
        m_resolutionDialog.clear();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    writeLog(LogInfo, "ScreenChange",
             "resolution/DPI change detected → ResolutionChangeDialog shown");
}

void VyrApp::forwardSystemResume()
{
    writeLog(LogInfo, "MonitorPower", "[唤醒重连] VyrApp 收到 systemResumed 信号, 准备转发");
    if (m_mainConnection)
        m_mainConnection->onSystemResume();
    // The room's voice call has a socket of its own, which sleep may have left dead as well.
    if (!m_windows || !m_windows->chatPage())
        writeLog(LogWarning, "MonitorPower", "[唤醒重连] ChatMainPage 尚未就绪");
    else if (lumiaro::ChatRoomViewModel* room = m_windows->chatRoom(); room && room->voice())
        room->voice()->voice().call().audioSocket()->onSystemResume();
}

void VyrApp::showServiceProblem()
{
    const std::string problem = lumiaro::ServiceSettings::current()->problem();
    if (problem.empty())
        return;
    writeLog(LogWarning, "Main", "%s", problem.c_str());
    auto* notice = new QMessageBox(QMessageBox::Information, QString::fromUtf8(kDisplayName),
                                   QString::fromUtf8(problem), QMessageBox::Ok);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    m_serviceNotice = notice;
    notice->show();
}

void VyrApp::reportAppExit(const QString& exitType)
{
    ReportParams params;
    if (m_playScreens && m_playScreens->floatWindow) {
        if (const VyrPopupBall* ball = m_playScreens->floatWindow->builtBall()) {
            params["float_x"] = std::to_string(ball->pos().x());
            params["float_y"] = std::to_string(ball->pos().y());
        }
    }
    params["exit_type"] = exitType.toStdString();
    reportAppOut(params);
}

void VyrApp::restartApp()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    writeLog(LogInfo, "AppRestart", "restartApp: %s", program.toLocal8Bit().constData());
    // The new copy waits until this one has ended and let the single-instance lock go, so this
    // process keeps the lock and finishes its shutdown alone.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(lumiaro::kHandOverVariable),
                       QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    if (process.startDetached(&pid)) {
        writeLog(LogInfo, "AppRestart",
                 "restartApp: new process launched pid=%lld, quitting current",
                 static_cast<long long>(pid));
        QCoreApplication::quit();
        return;
    }
    writeLog(LogWarning, "AppRestart", "restartApp: failed to launch new process, reacquire lock");
}

bool VyrApp::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Quit && receiver == this)
        writeLog(LogInfo, "ExitTrace", "QEvent::Quit delivered to app object");
    if (event->type() == QEvent::Show && receiver->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(receiver);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && widget->windowTitle().isEmpty()
            && (type == Qt::Window || type == Qt::Dialog))
            widget->setWindowTitle(QString::fromUtf8(kDisplayName));
    }
    return QApplication::notify(receiver, event);
}
