#include "app/links/PetEngineLink.h"

#include "app/VyrApp.h"
#include "pet/model/ModelWarmUp.h"

#include <QCoreApplication>

namespace lumiaro {

void linkPetEngine(VyrApp& app)
{
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { live2d::shutdownWarmUp(); });
}

}
