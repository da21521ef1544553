#pragma once

namespace lumiaro {

/// Starts filling the pet's model cache and the background video cache ahead of use. Once the
/// remote configuration can answer.
void startResourcePrefetch();

}
