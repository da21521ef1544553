#include "app/links/PetEngineLink.h"

#include "pet/model/ModelWarmUp.h"

#include <QCoreApplication>

namespace lumiaro {

void linkPetEngine(QCoreApplication& app)
{
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { live2d::shutdownWarmUp(); });
}

}
