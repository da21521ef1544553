#include "roomscene/RoomSceneWarmUp.h"

#include "core/log/Log.h"
#include "platform/desktop/GraphicsSharing.h"
#include "roomscene/RoomScenePage.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/scene/QuickKit.h"
#include "ui/scene/SharedQuickKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace lumiaro::roomscene {
namespace {

constexpr char kTag[] = "RoomSceneWarmUp";

/// The modules that the room imports, each loaded in a step of its own.
constexpr const char* kModules[] = {"QtQuick", "QtQuick.Controls.Basic", "QtQuick.Dialogs",
                                    "QtQuick.Effects"};

/// Text in both of the scripts that the host's pages draw.
constexpr char kFontProbeText[] = "大厅 Aa";
constexpr QSize kFontProbeSize{64, 32};

/// Between two steps the GUI thread goes back to its events for a while.
constexpr int kStepGapMs = 10;

QPointer<RoomSceneWarmUp> current;

}

RoomSceneWarmUp* RoomSceneWarmUp::start()
{
    if (!current)
        current = new RoomSceneWarmUp;
    return current.data();
}

RoomSceneWarmUp* RoomSceneWarmUp::running()
{
    return current.data();
}

RoomSceneWarmUp::RoomSceneWarmUp()
    : QObject(QCoreApplication::instance())
{
    // The room's widgets read pictures whose format they do not name, which loads every image
    // plug-in of the system; a worker loads them while the steps below run.
    m_steps.emplace_back([] { preloadImagePlugins(); });
    m_steps.emplace_back([this] { loadDriverLibraries(); });
    m_steps.emplace_back([this] { loadGraphicsDriver(); });
    m_steps.emplace_back([] { drawTextOffScreen(QGuiApplication::font()); });
    // Qt Quick's libraries load with its plug-in, a step of their own.
    m_steps.emplace_back([] { sharedQuickKit(); });
    m_steps.emplace_back([this] { startEngine(); });
    for (const char* module : kModules)
        m_steps.emplace_back([this, module] { compileModule(module); });
    m_steps.emplace_back([this] { compileScene(); });
    m_steps.emplace_back([this] { releaseEngine(); });
    scheduleNextStep();
}

RoomSceneWarmUp::~RoomSceneWarmUp()
{
    releaseEngine();
}

void RoomSceneWarmUp::scheduleNextStep()
{
    QTimer::singleShot(kStepGapMs, this, &RoomSceneWarmUp::runNextStep);
}

void RoomSceneWarmUp::runNextStep()
{
    if (m_next == m_steps.size()) {
        current.clear();
        emit finished(m_longestStepMs);
        deleteLater();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    m_steps[m_next++]();
    m_longestStepMs = std::max(m_longestStepMs, double(clock.nsecsElapsed()) / 1e6);
    // A step that waits for another thread goes on when that thread is done.
    if (!m_waiting)
        scheduleNextStep();
}

void RoomSceneWarmUp::loadDriverLibraries()
{
    // Loading the driver's libraries is most of the driver's start; only the rest needs the GUI
    // thread.
    m_waiting = true;
    QThreadPool::globalInstance()->start([self = QPointer(this)] {
        platform::loadGraphicsDriverLibraries();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self] {
                if (self && std::exchange(self->m_waiting, false))
                    self->scheduleNextStep();
            },
            Qt::QueuedConnection);
    });
}

void RoomSceneWarmUp::loadGraphicsDriver()
{
    // The process's shared context loads the driver and learns the display's configurations:
    // the host window's new surface and its scene find both ready. The web view's warm-up may
    // have made it already.
    if (!platform::shareGraphicsContextNow())
        writeLog(LogWarning, kTag, "no OpenGL context to load the driver with");
}

void RoomSceneWarmUp::drawTextOffScreen(const QFont& font)
{
    // The first text drawn into a picture rather than onto the screen loads its fonts anew, the
    // CJK faces slowest of all; at the first click the host takes such a picture of itself, to
    // hold over the window while it renews its surface for the room.
    QPixmap picture(kFontProbeSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromUtf8(kFontProbeText));
}

void RoomSceneWarmUp::startEngine()
{
    if (QuickKit* kit = sharedQuickKit())
        m_engine = kit->createCompiler();
}

void RoomSceneWarmUp::compileModule(const char* module)
{
    // Compiling an import loads the module's plug-in and registers its types; nothing is made.
    if (!m_engine)
        return;
    if (const std::optional<QString> error = m_engine->compile(
            QByteArray("import QtQml\nimport ") + module + "\nQtObject {}\n",
            QUrl(QStringLiteral("qrc:/Lumiaro/warmup/%1.qml").arg(QLatin1String(module)))))
        writeLog(LogWarning, kTag, "%s: %s", module, qUtf8Printable(*error));
}

void RoomSceneWarmUp::compileScene()
{
    // The loader's thread compiles the room's files into the disk cache, where the room's own
    // engine finds them; the component is never created.
    if (!m_engine)
        return;
    m_waiting = true;
    m_engine->compileInBackground(QUrl(QString::fromLatin1(RoomScenePage::kSceneUrl)), this,
                                  [this](const std::optional<QString>& error) {
                                      if (!m_waiting)
                                          return;
                                      m_waiting = false;
                                      if (error)
                                          writeLog(LogWarning, kTag, "the room's files: %s",
                                                   qUtf8Printable(*error));
                                      scheduleNextStep();
                                  });
}

void RoomSceneWarmUp::releaseEngine()
{
    m_engine.reset();
}

}
