#pragma once

// What the vision's stages and its loop are both held to.
namespace vision_bench {

/// All the game vision together while a game is played, in per cent of one core.
constexpr double kPlayShareLimit = 1.0;

/// Prints each play loop's share of a core that ran, against `kPlayShareLimit`.
void printLoopShares();

}
