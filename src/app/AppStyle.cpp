/*
 * Supplies one constant rule whose type selector also matches QPushButton subclasses.
 */
#include "app/AppStyle.h"

namespace AppStyle {

QString application()
{
    return QStringLiteral("QPushButton { outline: none; }");
}

}
