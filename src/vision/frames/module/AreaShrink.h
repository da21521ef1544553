#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vision_frames {

/// Shrinks an 8-bit image of 1 or 4 channels by the mean of the area each target pixel covers,
/// giving the same bytes as OpenCV's `resize` with `INTER_AREA` wherever that takes its general
/// path: both sides shrunk or kept, at least one by a factor that is not a whole number. It runs
/// the same sums in the same order in single precision, but holds each target pixel's sum in a
/// register instead of adding into memory one source pixel at a time. False, with nothing
/// written, for any other case, which the caller leaves to OpenCV.
bool shrinkByArea(const std::uint8_t* source, int width, int height, std::size_t stride,
                  std::uint8_t* target, int targetWidth, int targetHeight, std::size_t targetStride,
                  int channels);

/// The same shrink fed its source rows one at a time, top to bottom, so that the source never has
/// to be whole in memory: a picture converted a few rows at a time is shrunk as it goes, to the
/// bytes `shrinkByArea` gives for the whole picture. Each target row is written as soon as its
/// last source row is in. Holds its tables from one picture to the next of the same size.
class RowShrink {
public:
    RowShrink();
    ~RowShrink();
    RowShrink(const RowShrink&) = delete;
    RowShrink& operator=(const RowShrink&) = delete;

    /// Readies a shrink of a `width` × `height` picture into `target`. False, with nothing to
    /// feed, where `shrinkByArea` would not take the sizes on the wide vector units.
    bool start(int width, int height, int targetWidth, int targetHeight, int channels,
               std::uint8_t* target, std::size_t targetStride);
    /// The next source row, `width` × `channels` bytes; rows past the picture's height are
    /// ignored.
    void add(const std::uint8_t* row);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// Lets `shrinkByArea` and the module's other paths use AVX2 where the processor has it (the
/// default), or keeps them to SSE2; the bytes are the same either way. True when AVX2 is in use
/// from now on.
bool useWideVectors(bool allowed);

/// True while AVX2 is allowed and the processor has it.
bool wideVectorsInUse();

}
