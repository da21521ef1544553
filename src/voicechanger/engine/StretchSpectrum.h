#pragma once

#include <complex>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace lumiaro {

struct StretchBand {
    std::complex<float> input; // this block's analysis
    std::complex<float> prevInput; // the analysis one interval earlier
    std::complex<float> output;
    float inputEnergy = 0;
};

struct StretchPrediction {
    float energy = 0;
    std::complex<float> input;
};

struct StretchMapPoint {
    float inputBin = 0; // the fractional input band that feeds this output band
    float freqGrad = 1; // the local slope of the map
};

struct StretchPeak {
    float input = 0;
    float output = 0;
};

/// What happens to one block's spectrum between analysis and synthesis: spectral peaks move by
/// the frequency factor, and every output band gets a phase that continues its previous output in
/// time and agrees with its neighbours in frequency.
class StretchSpectrum {
public:
    using Complex = std::complex<float>;

    explicit StretchSpectrum(std::uint32_t seed);

    void configure(int fftSize, int interval);
    /// Zeroes the band records only; predictions, energies and the random engine carry on.
    void clearBands();

    void setFrequencyFactor(float factor) { m_factor = factor; }
    float frequencyFactor() const { return m_factor; }

    std::span<StretchBand> bands() { return m_bands; }
    std::span<const StretchPeak> peaks() const { return m_peaks; }
    std::span<const StretchMapPoint> map() const { return m_map; }

    void process(bool newSpectrum, bool mappedFrequencies, float timeFactor);

private:
    void advancePhases();
    void findPeaks();
    void mapFromPeaks();
    void predict();
    void phaseFromNeighbours(float timeFactor);
    template <bool Randomised>
    void phaseFromNeighbours(float timeFactor);
    float drawTimeFactor(float timeFactor);

    template <typename Read>
    Complex interpolated(float position, Read read) const;
    float interpolatedEnergy(float position) const;

    int m_fftSize = 0;
    int m_interval = 0;
    std::vector<StretchBand> m_bands;
    std::vector<StretchPrediction> m_predictions;
    std::vector<StretchMapPoint> m_map;
    std::vector<float> m_energy;
    std::vector<float> m_smoothed;
    float m_carry = 0;
    std::vector<StretchPeak> m_peaks;
    float m_factor = 1;
    std::mt19937 m_random;
};

}
