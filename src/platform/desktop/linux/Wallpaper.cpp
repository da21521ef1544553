/*
 * Changes the desktop background by asking the running desktop to do it, through a command-line
 * tool or, on Plasma, over D-Bus. setDesktopWallpaper() makes the path absolute, walks the names
 * in XDG_CURRENT_DESKTOP and hands over to the first branch that knows one. The result pairs an
 * Outcome with a text: the tool or service on success, otherwise the reason. The work blocks the
 * calling thread until the desktop answers or a time limit passes.
 */
#include "platform/desktop/Wallpaper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace platform {
namespace {

// Applies to each tool run or D-Bus call by itself, so two gsettings calls may take about 2 ×
// 10000 ms, 20 s, together.
constexpr int kDesktopAnswerMs = 10000;

using Outcome = WallpaperChange::Outcome;

/// Runs a desktop's own settings tool with `arguments` as they are: no shell sees the path.
WallpaperChange runTool(const QString& tool, const QList<QStringList>& calls)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {Outcome::NotSupported, tool + QStringLiteral(" is missing")};
    // The calls run in order and the first failure ends the loop, so settings written by earlier
    // calls stay in place. An empty list would fall through to Set, which is why setOnXfce()
    // checks for that case itself.
    for (const QStringList& arguments : calls) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(kDesktopAnswerMs)
            || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            // The error text alone tells a refusal apart here: "Permission denied" gives
            // AccessDenied, while "No such schema" gives Failed.
            const bool denied =
                error.contains(QLatin1String("denied"), Qt::CaseInsensitive)
                || error.contains(QLatin1String("not writable"), Qt::CaseInsensitive);
            return {denied ? Outcome::AccessDenied : Outcome::Failed,
                    tool + QStringLiteral(": ") + error};
        }
    }
    return {Outcome::Set, tool};
}

WallpaperChange setThroughGSettings(const QString& schema, const QStringList& uriKeys,
                                    const QString& value)
{
    QList<QStringList> calls;
    for (const QString& key : uriKeys)
        calls.append({QStringLiteral("set"), schema, key, value});
    return runTool(QStringLiteral("gsettings"), calls);
}

WallpaperChange setOnXfce(const QString& path)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
    if (program.isEmpty())
        return {Outcome::NotSupported, QStringLiteral("xfconf-query is missing")};
    QProcess list;
    list.start(program,
               {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")});
    if (!list.waitForFinished(kDesktopAnswerMs))
        return {Outcome::Failed, QStringLiteral("xfconf-query did not answer")};
    QList<QStringList> calls;
    const QStringList properties = QString::fromLocal8Bit(list.readAllStandardOutput()).split('\n');
    // The tool prints one property per line, and each that ends in "/last-image" gets its own set
    // call, so two such properties lead to two further runs.
    for (const QString& property : properties) {
        if (property.endsWith(QLatin1String("/last-image"))) {
            calls.append({QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                          QStringLiteral("-p"), property, QStringLiteral("-s"), path});
        }
    }
    if (calls.isEmpty())
        return {Outcome::NotSupported, QStringLiteral("xfce4-desktop has no monitor images")};
    return runTool(QStringLiteral("xfconf-query"), calls);
}

WallpaperChange setOnPlasma(const QString& uri)
{
    // The script is fixed; the address goes in as a JSON string literal, never as script text.
    // The desktop reads an address, in which a name's "#" or "%" would mean something else.
    QString literal = uri;
    // Backslashes are doubled before quotes are escaped. In the other order a quote, already
    // turned into \", would have its new backslash doubled and would end the literal early.
    literal.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    // A single arg() call fills the template: a second one would take a "%20" inside the address
    // for a place marker.
    const QString script =
        QStringLiteral(
            "var all = desktops(); for (var i = 0; i < all.length; i++) { var d = all[i]; "
            "d.wallpaperPlugin = 'org.kde.image'; d.currentConfigGroup = ['Wallpaper', "
            "'org.kde.image', 'General']; d.writeConfig('Image', \"%1\"); }")
            .arg(literal);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << script;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kDesktopAnswerMs);
    // A time-out arrives as an error message too and counts as Failed. A reply that is not an
    // error counts as Set.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const bool denied = reply.errorName().contains(QLatin1String("AccessDenied"));
        return {denied ? Outcome::AccessDenied : Outcome::Failed, reply.errorMessage()};
    }
    return {Outcome::Set, QStringLiteral("plasmashell")};
}

}

WallpaperChange setDesktopWallpaper(const QString& path)
{
    // The desktop may run in another working directory, so a relative path is resolved here.
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString uri = QUrl::fromLocalFile(file).toString();
    const QString desktops =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // With "ubuntu:GNOME" the first name matches nothing and "gnome" decides. The first known name
    // is final: its result is returned even when it is a failure.
    for (const QString& desktop : desktops.split(':', Qt::SkipEmptyParts)) {
        const QString name = desktop.toLower();
        if (name == QLatin1String("gnome") || name == QLatin1String("unity")
            || name == QLatin1String("budgie") || name == QLatin1String("pantheon")) {
            return setThroughGSettings(
                QStringLiteral("org.gnome.desktop.background"),
                {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}, uri);
        }
        if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon"))
            return setThroughGSettings(QStringLiteral("org.cinnamon.desktop.background"),
                                       {QStringLiteral("picture-uri")}, uri);
        if (name == QLatin1String("mate"))
            return setThroughGSettings(QStringLiteral("org.mate.background"),
                                       {QStringLiteral("picture-filename")}, file);
        if (name == QLatin1String("xfce"))
            return setOnXfce(file);
        if (name == QLatin1String("kde"))
            return setOnPlasma(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        if (name == QLatin1String("lxde") || name == QLatin1String("lxqt")) {
            // When neither program is installed, the fallback name reaches runTool(), which
            // reports it as missing.
            const QString tool =
                QStandardPaths::findExecutable(QStringLiteral("pcmanfm-qt")).isEmpty()
                    ? QStringLiteral("pcmanfm")
                    : QStringLiteral("pcmanfm-qt");
            return runTool(tool, {{QStringLiteral("--set-wallpaper"), file}});
        }
    }
    return {Outcome::NotSupported,
            QStringLiteral("no known wallpaper setting for desktop '%1'").arg(desktops)};
}

}
