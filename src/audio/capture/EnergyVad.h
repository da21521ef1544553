#pragma once

#include <cstdint>

/// Voice activity by energy: speech starts after 150 ms of loud 10 ms blocks in a row and stops
/// after 300 ms of quiet ones. Logs a diagnostic line once per 100 calls.
struct EnergyVad {
    enum Result { NoChange = 0, Started = 1, Stopped = 2 };

    explicit EnergyVad(const char* label)
        : label(label)
    {
    }

    /// Feeds `count` 16 kHz samples; tells whether speech started or stopped with them.
    int process(const std::int16_t* samples, int count);
    void reset();

    const char* label;
    bool active = false;
    int onBlocks = 0;
    int offBlocks = 0;
    int calls = 0;
    float maxRms = 0.0f;
};
