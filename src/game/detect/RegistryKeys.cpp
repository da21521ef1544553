/*
 * Turns a root, a subkey and a view into one key text and hands it to the platform registry, so
 * that the three lookups agree on where a key lies.
 */
#include "game/detect/RegistryKeys.h"

#include "platform/Registry.h"

#include <QRegularExpression>

namespace lumiaro::game::registry_keys {
namespace {

std::string storedKey(Root root, const QString& subKey, View view)
{
    QString key = subKey;
    if (view == View::Bits32) {
        static const QRegularExpression software(QStringLiteral("^(Software\\\\)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // Done before the root is prepended, because the pattern is anchored at the start:
        // "Software\Foo" becomes "Software\WOW6432Node\Foo", then gains "HKEY_LOCAL_MACHINE\" for
        // the machine root. A key outside "Software\" is not changed by this step.
        key.replace(software, QStringLiteral("\\1WOW6432Node\\"));
    }
    if (root == Root::LocalMachine)
        key.prepend(QStringLiteral("HKEY_LOCAL_MACHINE\\"));
    return key.toStdString();
}

}

bool exists(Root root, const QString& subKey, View view)
{
    return platform::registry::exists(storedKey(root, subKey, view));
}

QString read(Root root, const QString& subKey, View view, const QString& name)
{
    const auto value = platform::registry::read(storedKey(root, subKey, view), name.toStdString());
    return value ? QString::fromStdString(*value) : QString();
}

QStringList subKeys(Root root, const QString& subKey, View view)
{
    QStringList names;
    for (const std::string& name : platform::registry::subKeys(storedKey(root, subKey, view)))
        names.append(QString::fromStdString(name));
    return names;
}

}
