#include "net/QuaString.h"

#include "core/Version.h"
#include "net/Gateway.h"
#include "platform/Machine.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QSysInfo>

#include <cmath>

namespace {

/// The first build of the system version that the server calls "11".
constexpr int kVersion11FirstBuild = 22000;

QString modelItem(const QString& model)
{
    QString trimmed = model.trimmed();
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("Unknown");
    return trimmed.replace(u' ', u'_');
}

QString resolutionItem(QSizeF pixels)
{
    if (pixels.isEmpty())
        return QStringLiteral("0*0");
    const auto rounded = [](double value) { return QString::number(std::llround(value)); };
    return rounded(pixels.width()) + u'*' + rounded(pixels.height());
}

QString systemItem(const QVersionNumber& version)
{
    const int major = version.majorVersion();
    const int minor = version.minorVersion();
    if (major == 10 && version.microVersion() >= kVersion11FirstBuild)
        return QStringLiteral("11");
    if (minor < 1)
        return QString::number(major);
    return QString::number(major) + u'.' + QString::number(minor);
}

QString bitsItem(const QString& architecture)
{
    return architecture.contains(QLatin1StringView("64")) ? QStringLiteral("64")
                                                          : QStringLiteral("32");
}

}

MachineDescription MachineDescription::current()
{
    MachineDescription machine;
    machine.model = QString::fromStdString(platform::machineModel());
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = application->primaryScreen())
            machine.screenPixels = QSizeF(screen->size()) * screen->devicePixelRatio();
    machine.systemVersion = QVersionNumber::fromString(QSysInfo::kernelVersion());
    machine.runningArchitecture = QSysInfo::currentCpuArchitecture();
    machine.buildArchitecture = QSysInfo::buildCpuArchitecture();
    return machine;
}

QString buildQuaString(const MachineDescription& machine)
{
    const QStringList items = {
        QStringLiteral("QV=3"),
        QStringLiteral("PL=WIN"),
        QStringLiteral("PR=VYR"),
        QStringLiteral("PP=") + QString::fromLatin1(kBundleId),
        QStringLiteral("PPVN=") + QString::fromStdString(appVersionString()),
        QStringLiteral("PB=GE"),
        QStringLiteral("VE=GA"),
        QStringLiteral("DE=PC"),
        QStringLiteral("CHID=") + gateway::channelId(),
        QStringLiteral("MO=") + modelItem(machine.model),
        QStringLiteral("RL=") + resolutionItem(machine.screenPixels),
        QStringLiteral("OS=") + systemItem(machine.systemVersion),
        QStringLiteral("DS=") + bitsItem(machine.runningArchitecture),
        QStringLiteral("RT=") + bitsItem(machine.buildArchitecture),
    };
    return items.join(u'&');
}
