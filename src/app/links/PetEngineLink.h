#pragma once

class QCoreApplication;

namespace lumiaro {

/// Ends the pet's model warm-up when the application quits, so that no round outlives it.
void linkPetEngine(QCoreApplication& app);

}
