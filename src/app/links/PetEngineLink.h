#pragma once

class VyrApp;

namespace lumiaro {

/// Ends the pet's model warm-up when the application quits, so that no round outlives it.
void linkPetEngine(VyrApp& app);

}
