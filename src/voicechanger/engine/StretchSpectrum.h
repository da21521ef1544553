#pragma once

#include <complex>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace lumiaro {

/// The band table, one column a field: each step of a block streams through the columns it needs.
struct StretchBands {
    std::vector<std::complex<float>> input; // this block's analysis
    std::vector<std::complex<float>> prevInput; // the analysis one interval earlier
    std::vector<std::complex<float>> output;
    std::vector<float> inputEnergy;
};

struct StretchPredictions {
    std::vector<float> energy; // carries from block to block
    std::vector<std::complex<float>> input;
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

    int bandCount() const { return int(m_bands.input.size()); }
    StretchBands& bands() { return m_bands; }
    std::span<const StretchPeak> peaks() const { return m_peaks; }
    std::span<const StretchMapPoint> map() const { return m_map; }

    void process(bool newSpectrum, bool mappedFrequencies, float timeFactor);

private:
    /// What a band's phase takes from its neighbours, but for the new output below it.
    struct Neighbours {
        Complex down, farDown; // to multiply with the new output one and `reach` bands below
        Complex up, farUp; // the previous output one and `reach` bands above, turned
    };

    void makeRotations();
    void advancePhases();
    void findPeaks();
    void mapFromPeaks();
    void predict();
    void phaseFromNeighbours(float timeFactor);
    void drawnNeighbourTerms(float timeFactor);
    void neighbourTerms(float timeFactor);
    void walkBands();
    int neighbourReach() const;
    float drawTimeFactor(float timeFactor);

    int m_fftSize = 0;
    int m_interval = 0;
    StretchBands m_bands;
    StretchPredictions m_predictions;
    std::vector<StretchMapPoint> m_map;
    std::vector<float> m_smoothed;
    float m_carry = 0;
    std::vector<StretchPeak> m_peaks;
    float m_factor = 1;
    std::mt19937 m_random;
    std::vector<Complex> m_rotations; // each band's turn over one interval
    std::vector<Neighbours> m_neighbours;
};

}
