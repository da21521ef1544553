#include "AreaShrink.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

// The sums below must round exactly as OpenCV's do: a multiply and an add each, never fused, and
// never reordered. The module is built with contraction off, and nothing here is vectorised
// across the terms of one sum, only across channels and pixels. The wide path asks for AVX2 alone,
// not FMA, so that its multiplies and adds stay apart as well.

namespace vision_frames {

namespace {

/// The source samples of each target pixel along one side, in order: where the first of them
/// starts in `source` and `alpha`, then the element offset and the weight of each.
struct Side {
    std::vector<int> first;
    std::vector<int> source;
    std::vector<float> alpha;
};

/// The cells of `scale` source pixels that each target pixel covers, with the partly covered
/// pixels at both ends weighted by the part covered, as OpenCV lays out its table.
Side side(int size, int targetSize, int channels, double scale)
{
    Side table;
    table.first.reserve(std::size_t(targetSize) + 1);
    const auto add = [&](int source, float alpha) {
        table.source.push_back(source * channels);
        table.alpha.push_back(alpha);
    };
    for (int dx = 0; dx < targetSize; ++dx) {
        table.first.push_back(int(table.source.size()));
        const double from = dx * scale;
        const double to = from + scale;
        const double cellWidth = std::min(scale, size - from);
        int firstWhole = int(std::ceil(from));
        int end = int(std::floor(to));
        end = std::min(end, size - 1);
        firstWhole = std::min(firstWhole, end);
        if (firstWhole - from > 1e-3)
            add(firstWhole - 1, float((firstWhole - from) / cellWidth));
        for (int sx = firstWhole; sx < end; ++sx)
            add(sx, float(1.0 / cellWidth));
        if (to - end > 1e-3)
            add(end, float(std::min(std::min(to - end, 1.), cellWidth) / cellWidth));
    }
    table.first.push_back(int(table.source.size()));
    return table;
}

/// The samples across, the same number for every target pixel: a pixel with fewer is padded
/// with the samples after its own at weights of zero, which add nothing to a sum of non-negative
/// terms. A pixel's samples are always neighbours, so the padded ones are too (`neighbours`); the
/// row read must then reach `taps` samples past its end.
struct Across {
    int taps = 0;
    bool neighbours = true;
    std::vector<int> source;
    std::vector<float> alpha;
};

Across padded(const Side& side, int channels)
{
    Across table;
    const std::size_t targets = side.first.size() - 1;
    for (std::size_t dx = 0; dx < targets; ++dx)
        table.taps = std::max(table.taps, side.first[dx + 1] - side.first[dx]);
    table.source.reserve(targets * std::size_t(table.taps));
    table.alpha.reserve(targets * std::size_t(table.taps));
    for (std::size_t dx = 0; dx < targets; ++dx) {
        const int first = side.first[dx], end = side.first[dx + 1];
        for (int k = 0; k < table.taps; ++k) {
            const bool own = first + k < end;
            table.source.push_back(own ? side.source[std::size_t(first + k)]
                                       : table.source.back() + channels);
            table.alpha.push_back(own ? side.alpha[std::size_t(first + k)] : 0.f);
            if (k > 0)
                table.neighbours =
                    table.neighbours
                    && table.source.back() == table.source[table.source.size() - 2] + channels;
        }
    }
    return table;
}

/// Each target pixel's weighted samples, left to right, `Taps` of them (0: as many as `x` has).
template <int Taps>
void sumAcross(const float* converted, int targets, int channels, const Across& x, float* out)
{
    const int taps = Taps ? Taps : x.taps;
    const int* source = x.source.data();
    const float* alpha = x.alpha.data();
    if (channels == 4) {
        for (int dx = 0; dx < targets; ++dx, source += taps, alpha += taps) {
            __m128 sum = _mm_setzero_ps();
            for (int k = 0; k < taps; ++k)
                sum = _mm_add_ps(
                    sum, _mm_mul_ps(_mm_loadu_ps(converted + source[k]), _mm_set1_ps(alpha[k])));
            _mm_storeu_ps(out + std::size_t(dx) * 4, sum);
        }
        return;
    }
    for (int dx = 0; dx < targets; ++dx, source += taps, alpha += taps) {
        float sum = 0.f;
        for (int k = 0; k < taps; ++k)
            sum = sum + converted[source[k]] * alpha[k];
        out[dx] = sum;
    }
}

/// One channel, two neighbouring samples a pixel: four pixels at a time, each the same two
/// products added as above.
void sumPairs(const float* converted, int targets, const Across& x, float* out)
{
    const int* source = x.source.data();
    const float* alpha = x.alpha.data();
    const auto pair = [&](int dx) {
        return reinterpret_cast<const __m64*>(converted + source[2 * dx]);
    };
    int dx = 0;
    for (; dx + 4 <= targets; dx += 4) {
        const __m128 ab = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(dx)), pair(dx + 1));
        const __m128 cd = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(dx + 2)), pair(dx + 3));
        const __m128 w01 = _mm_loadu_ps(alpha + 2 * dx);
        const __m128 w23 = _mm_loadu_ps(alpha + 2 * dx + 4);
        const __m128 first = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 second = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 firstWeight = _mm_shuffle_ps(w01, w23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 secondWeight = _mm_shuffle_ps(w01, w23, _MM_SHUFFLE(3, 1, 3, 1));
        // 0 + a product is the product itself: the products are never negative.
        _mm_storeu_ps(out + dx,
                      _mm_add_ps(_mm_mul_ps(first, firstWeight), _mm_mul_ps(second, secondWeight)));
    }
    for (; dx < targets; ++dx)
        out[dx] = (0.f + converted[source[2 * dx]] * alpha[2 * dx])
                  + converted[source[2 * dx + 1]] * alpha[2 * dx + 1];
}

/// One source row summed across.
void across(const std::uint8_t* row, int width, int targets, int channels, const Across& x,
            float* converted, float* out)
{
    const int elements = width * channels;
    for (int i = 0; i < elements; ++i)
        converted[i] = float(row[i]);
    if (channels == 1 && x.taps == 2 && x.neighbours) {
        sumPairs(converted, targets, x, out);
        return;
    }
    switch (x.taps) {
    case 2:
        sumAcross<2>(converted, targets, channels, x, out);
        break;
    case 3:
        sumAcross<3>(converted, targets, channels, x, out);
        break;
    default:
        sumAcross<0>(converted, targets, channels, x, out);
        break;
    }
}

/// Rounds to the nearest byte, halves to even, as OpenCV's saturating cast does.
void store(const float* sums, int count, std::uint8_t* target)
{
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(sums + i));
        const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(sums + i + 4));
        const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(sums + i + 8));
        const __m128i d = _mm_cvtps_epi32(_mm_loadu_ps(sums + i + 12));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), bytes);
    }
    for (; i < count; ++i)
        target[i] = std::uint8_t(std::clamp(_mm_cvtss_si32(_mm_set_ss(sums[i])), 0, 255));
}

/// What the wide path keeps of one size from frame to frame: the tables, and the rows summed
/// across that the target rows share.
struct Plan {
    int width = 0, height = 0, targetWidth = 0, targetHeight = 0, channels = 0;
    Across x;
    Side y;
    /// Four channels, two neighbouring samples a pixel, all inside the row: each pixel's two
    /// weights spread over its eight lanes, for the bytes read straight from the row.
    bool pairsInRow = false;
    std::vector<float> pairWeights;
    /// One channel, two neighbouring samples a pixel: the groups of eight target pixels whose
    /// sixteen samples lie within sixteen bytes of the row, each read at `groupStart` and put in
    /// order by its `groupOrder`. The pixels after them take the general path.
    std::vector<int> groupStart;
    std::vector<std::array<std::int8_t, 16>> groupOrder;
    int slots = 0;
    std::vector<float> rows; // `slots` rows summed across, source row `sy` in slot `sy % slots`
    std::vector<int> rowOf;
    std::vector<float> converted;
};

bool samePlan(const Plan& plan, int width, int height, int targetWidth, int targetHeight,
              int channels)
{
    return plan.width == width && plan.height == height && plan.targetWidth == targetWidth
           && plan.targetHeight == targetHeight && plan.channels == channels;
}

void makeGroups(Plan& plan, int width, int targetWidth)
{
    constexpr int kGroup = 8, kBytes = 16;
    for (int dx = 0; dx + kGroup <= targetWidth; dx += kGroup) {
        const int start = plan.x.source[std::size_t(dx) * 2];
        if (start + kBytes > width)
            return;
        std::array<std::int8_t, kBytes> order{};
        for (int k = 0; k < kBytes; ++k) {
            const int offset = plan.x.source[std::size_t(dx) * 2 + std::size_t(k)] - start;
            if (offset < 0 || offset >= kBytes)
                return;
            order[std::size_t(k)] = std::int8_t(offset);
        }
        plan.groupStart.push_back(start);
        plan.groupOrder.push_back(order);
    }
}

void makePlan(Plan& plan, int width, int height, int targetWidth, int targetHeight, int channels,
              double scaleX, double scaleY)
{
    plan = Plan{width, height, targetWidth, targetHeight, channels};
    plan.x = padded(side(width, targetWidth, channels, scaleX), channels);
    plan.y = side(height, targetHeight, 1, scaleY);
    const int elements = width * channels;
    plan.pairsInRow = channels == 4 && plan.x.taps == 2 && plan.x.neighbours
                      && std::all_of(plan.x.source.begin(), plan.x.source.end(),
                                     [&](int at) { return at + channels <= elements; });
    if (plan.pairsInRow)
        for (std::size_t i = 0; i < plan.x.alpha.size(); ++i)
            plan.pairWeights.insert(plan.pairWeights.end(), 4, plan.x.alpha[i]);
    if (channels == 1 && plan.x.taps == 2 && plan.x.neighbours)
        makeGroups(plan, width, targetWidth);
    for (std::size_t dy = 0; dy + 1 < plan.y.first.size(); ++dy)
        plan.slots = std::max(plan.slots, plan.y.first[dy + 1] - plan.y.first[dy]);
    plan.rows.resize(std::size_t(plan.slots) * std::size_t(targetWidth) * std::size_t(channels));
    plan.rowOf.assign(std::size_t(plan.slots), -1);
    plan.converted.assign(std::size_t(width + plan.x.taps) * std::size_t(channels), 0.f);
}

/// A pixel's two neighbouring samples of four channels, widened from their eight bytes at once,
/// each lane multiplied by its weight.
__attribute__((target("avx2"))) inline __m256 pairProducts(const std::uint8_t* row, int source,
                                                           const float* weights)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + source));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), _mm256_loadu_ps(weights));
}

/// How far ahead in the row its bytes are asked for while a stretch is summed: a frame is far
/// larger than the caches, and the processor's own prefetch stops at each page of a long row.
constexpr int kPrefetchAhead = 2048;

/// Four channels, two neighbouring samples a pixel, read straight from the row: the two halves
/// of each pixel's products added, which is the sum above, 0 + a product being the product
/// itself as the products are never negative.
__attribute__((target("avx2"))) void pairsAcrossWide(const std::uint8_t* row, int targets,
                                                     const Plan& plan, float* out)
{
    const int* source = plan.x.source.data();
    const float* weights = plan.pairWeights.data();
    int dx = 0;
    for (; dx + 2 <= targets; dx += 2) {
        if (dx % 8 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(row + source[2 * dx]) + kPrefetchAhead,
                         _MM_HINT_T0);
        const __m256 a = pairProducts(row, source[2 * dx], weights + std::size_t(dx) * 8);
        const __m256 b = pairProducts(row, source[2 * dx + 2], weights + std::size_t(dx) * 8 + 8);
        _mm256_storeu_ps(
            out + std::size_t(dx) * 4,
            _mm256_add_ps(_mm256_permute2f128_ps(a, b, 0x20), _mm256_permute2f128_ps(a, b, 0x31)));
    }
    for (; dx < targets; ++dx) {
        const __m256 a = pairProducts(row, source[2 * dx], weights + std::size_t(dx) * 8);
        _mm_storeu_ps(out + std::size_t(dx) * 4,
                      _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1)));
    }
}

/// One channel, two neighbouring samples a pixel, read straight from the row: each pixel's two
/// products added in order, which is the sum above, 0 + a product being the product itself as the
/// products are never negative. The groups of eight go at once; the pixels after them as before.
__attribute__((target("avx2"))) void singlePairsAcrossWide(const std::uint8_t* row,
                                                           const Plan& plan, float* out)
{
    const float* alpha = plan.x.alpha.data();
    const std::size_t groups = plan.groupStart.size();
    for (std::size_t group = 0; group < groups; ++group, alpha += 16) {
        if (group % 4 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(row + plan.groupStart[group])
                             + kPrefetchAhead,
                         _MM_HINT_T0);
        const __m128i bytes = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + plan.groupStart[group])),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.groupOrder[group].data())));
        const __m256 low =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), _mm256_loadu_ps(alpha));
        const __m256 high = _mm256_mul_ps(
            _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(bytes, bytes))),
            _mm256_loadu_ps(alpha + 8));
        // The pairs added come out as pixels 0 1 4 5 | 2 3 6 7; the permute puts them in order.
        const __m256 sums = _mm256_hadd_ps(low, high);
        _mm256_storeu_ps(out + group * 8, _mm256_castpd_ps(_mm256_permute4x64_pd(
                                              _mm256_castps_pd(sums), _MM_SHUFFLE(3, 1, 2, 0))));
    }
    const int done = int(groups) * 8;
    const int* source = plan.x.source.data();
    alpha = plan.x.alpha.data();
    // The last pixel's padded sample lies past the row, at a weight of zero.
    const auto sample = [&](int at) { return at < plan.width ? float(row[at]) : 0.f; };
    for (int dx = done; dx < plan.targetWidth; ++dx)
        out[dx] = (0.f + sample(source[2 * dx]) * alpha[2 * dx])
                  + sample(source[2 * dx + 1]) * alpha[2 * dx + 1];
}

/// Eight elements of a target row: its source rows' sums weighted and added in order.
__attribute__((target("avx2"))) inline __m256i downEight(const float* const* rows,
                                                         const float* betas, int count, int i)
{
    __m256 sum = _mm256_mul_ps(_mm256_set1_ps(betas[0]), _mm256_loadu_ps(rows[0] + i));
    for (int k = 1; k < count; ++k)
        sum = _mm256_add_ps(sum,
                            _mm256_mul_ps(_mm256_set1_ps(betas[k]), _mm256_loadu_ps(rows[k] + i)));
    return _mm256_cvtps_epi32(sum);
}

/// One target row summed, rounded and stored, without the sum passing through memory.
__attribute__((target("avx2"))) void downWide(const float* const* rows, const float* betas,
                                              int count, int elements, std::uint8_t* target)
{
    // The packs work within each half; the permute puts the 32 bytes back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 32 <= elements; i += 32) {
        const __m256i ab = _mm256_packs_epi32(downEight(rows, betas, count, i),
                                              downEight(rows, betas, count, i + 8));
        const __m256i cd = _mm256_packs_epi32(downEight(rows, betas, count, i + 16),
                                              downEight(rows, betas, count, i + 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd), order));
    }
    for (; i < elements; ++i) {
        float sum = betas[0] * rows[0][i];
        for (int k = 1; k < count; ++k)
            sum += betas[k] * rows[k][i];
        target[i] = std::uint8_t(std::clamp(_mm_cvtss_si32(_mm_set_ss(sum)), 0, 255));
    }
}

/// One source row summed across into `row`, by the fastest of the paths that the plan allows.
__attribute__((target("avx2"))) void acrossWide(Plan& plan, const std::uint8_t* bytes, float* row)
{
    if (plan.pairsInRow)
        pairsAcrossWide(bytes, plan.targetWidth, plan, row);
    else if (!plan.groupStart.empty())
        singlePairsAcrossWide(bytes, plan, row);
    else
        across(bytes, plan.width, plan.targetWidth, plan.channels, plan.x, plan.converted.data(),
               row);
}

/// The same sums as `shrinkByArea`'s own loop, with AVX2 where it pays and the rows that
/// neighbouring target rows share summed across once.
__attribute__((target("avx2"))) void shrinkWide(Plan& plan, const std::uint8_t* source,
                                                std::size_t stride, std::uint8_t* target,
                                                std::size_t targetStride)
{
    const int elements = plan.targetWidth * plan.channels;
    // The rows held are the last frame's.
    std::fill(plan.rowOf.begin(), plan.rowOf.end(), -1);
    std::vector<const float*> rows(std::size_t(plan.slots));
    for (int dy = 0; dy < plan.targetHeight; ++dy) {
        const int first = plan.y.first[std::size_t(dy)];
        const int count = plan.y.first[std::size_t(dy) + 1] - first;
        for (int k = 0; k < count; ++k) {
            const int sy = plan.y.source[std::size_t(first + k)];
            const std::size_t slot = std::size_t(sy % plan.slots);
            float* row = plan.rows.data() + slot * std::size_t(elements);
            if (plan.rowOf[slot] != sy) {
                acrossWide(plan, source + std::size_t(sy) * stride, row);
                plan.rowOf[slot] = sy;
            }
            rows[std::size_t(k)] = row;
        }
        downWide(rows.data(), plan.y.alpha.data() + first, count, elements,
                 target + std::size_t(dy) * targetStride);
    }
}

std::atomic<bool> wideAllowed{true};

constexpr std::size_t kPlansKept = 4;

bool wideAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

/// The scales of a shrink that takes OpenCV's general area path, as OpenCV derives them from the
/// sizes, rounding included; false for any other case.
bool generalScales(int width, int height, int targetWidth, int targetHeight, int channels,
                   double& scaleX, double& scaleY)
{
    if ((channels != 1 && channels != 4) || width <= 0 || height <= 0 || targetWidth <= 0
        || targetHeight <= 0 || (width == targetWidth && height == targetHeight))
        return false;
    scaleX = 1. / (double(targetWidth) / width);
    scaleY = 1. / (double(targetHeight) / height);
    if (scaleX < 1 || scaleY < 1)
        return false;
    // Whole factors on both sides take OpenCV's other path, whose sums are its own.
    const bool whole = std::abs(scaleX - std::lround(scaleX)) < DBL_EPSILON
                       && std::abs(scaleY - std::lround(scaleY)) < DBL_EPSILON;
    return !whole;
}

}

struct RowShrink::State {
    Plan plan;
    std::uint8_t* target = nullptr;
    std::size_t targetStride = 0;
    int added = 0;
    int written = 0;
    std::vector<const float*> rows;
};

RowShrink::RowShrink()
    : m_state(std::make_unique<State>())
{
}

RowShrink::~RowShrink() = default;

bool RowShrink::start(int width, int height, int targetWidth, int targetHeight, int channels,
                      std::uint8_t* target, std::size_t targetStride)
{
    double scaleX = 0, scaleY = 0;
    if (!target || targetStride < std::size_t(targetWidth) * std::size_t(std::max(channels, 0))
        || !generalScales(width, height, targetWidth, targetHeight, channels, scaleX, scaleY)
        || !wideVectorsInUse())
        return false;
    State& state = *m_state;
    if (!samePlan(state.plan, width, height, targetWidth, targetHeight, channels))
        makePlan(state.plan, width, height, targetWidth, targetHeight, channels, scaleX, scaleY);
    // The rows held are the last image's.
    std::fill(state.plan.rowOf.begin(), state.plan.rowOf.end(), -1);
    state.rows.resize(std::size_t(state.plan.slots));
    state.target = target;
    state.targetStride = targetStride;
    state.added = state.written = 0;
    return true;
}

void RowShrink::add(const std::uint8_t* bytes)
{
    State& state = *m_state;
    Plan& plan = state.plan;
    if (state.added >= plan.height)
        return;
    const int sy = state.added++;
    const int elements = plan.targetWidth * plan.channels;
    // Each source row is summed across once, as it arrives. A target row is written as soon as
    // its last source row is in: the rows it still needs then span at most `slots`, so none of
    // them has been replaced in its slot.
    float* row = plan.rows.data() + std::size_t(sy % plan.slots) * std::size_t(elements);
    acrossWide(plan, bytes, row);
    plan.rowOf[std::size_t(sy % plan.slots)] = sy;
    for (; state.written < plan.targetHeight; ++state.written) {
        const int dy = state.written;
        const int first = plan.y.first[std::size_t(dy)];
        const int count = plan.y.first[std::size_t(dy) + 1] - first;
        if (plan.y.source[std::size_t(first + count - 1)] > sy)
            break;
        for (int k = 0; k < count; ++k) {
            const int from = plan.y.source[std::size_t(first + k)];
            state.rows[std::size_t(k)] =
                plan.rows.data() + std::size_t(from % plan.slots) * std::size_t(elements);
        }
        downWide(state.rows.data(), plan.y.alpha.data() + first, count, elements,
                 state.target + std::size_t(dy) * state.targetStride);
    }
}

bool shrinkByArea(const std::uint8_t* source, int width, int height, std::size_t stride,
                  std::uint8_t* target, int targetWidth, int targetHeight, std::size_t targetStride,
                  int channels)
{
    double scaleX = 0, scaleY = 0;
    if (!generalScales(width, height, targetWidth, targetHeight, channels, scaleX, scaleY))
        return false;

    if (wideAllowed.load(std::memory_order_relaxed) && wideAvailable()) {
        // Each thread that scales frames keeps the plans of the last few sizes it scaled: a clip
        // frame shrinks its luma plane and then its two chroma planes of another size.
        thread_local std::array<Plan, kPlansKept> plans;
        thread_local std::size_t replaced = 0;
        Plan* plan = nullptr;
        for (Plan& kept : plans)
            if (samePlan(kept, width, height, targetWidth, targetHeight, channels))
                plan = &kept;
        if (!plan) {
            plan = &plans[replaced++ % kPlansKept];
            makePlan(*plan, width, height, targetWidth, targetHeight, channels, scaleX, scaleY);
        }
        shrinkWide(*plan, source, stride, target, targetStride);
        return true;
    }

    const Across x = padded(side(width, targetWidth, channels, scaleX), channels);
    const Side y = side(height, targetHeight, 1, scaleY);
    const int elements = targetWidth * channels;
    std::vector<float> converted(std::size_t(width + x.taps) * std::size_t(channels), 0.f);
    std::vector<float> row(static_cast<std::size_t>(elements));
    std::vector<float> sum(static_cast<std::size_t>(elements));
    int rowOf = -1; // the source row that `row` holds summed across
    for (int dy = 0; dy < targetHeight; ++dy) {
        for (int k = y.first[std::size_t(dy)]; k < y.first[std::size_t(dy) + 1]; ++k) {
            const int sy = y.source[std::size_t(k)];
            const float beta = y.alpha[std::size_t(k)];
            if (sy != rowOf) {
                across(source + std::size_t(sy) * stride, width, targetWidth, channels, x,
                       converted.data(), row.data());
                rowOf = sy;
            }
            if (k == y.first[std::size_t(dy)])
                for (int i = 0; i < elements; ++i)
                    sum[std::size_t(i)] = beta * row[std::size_t(i)];
            else
                for (int i = 0; i < elements; ++i)
                    sum[std::size_t(i)] += beta * row[std::size_t(i)];
        }
        store(sum.data(), elements, target + std::size_t(dy) * targetStride);
    }
    return true;
}

bool wideVectorsInUse()
{
    return wideAllowed.load(std::memory_order_relaxed) && wideAvailable();
}

bool useWideVectors(bool allowed)
{
    wideAllowed.store(allowed, std::memory_order_relaxed);
    return allowed && wideAvailable();
}

}
