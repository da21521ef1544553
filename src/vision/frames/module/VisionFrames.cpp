#include "vision/frames/vision_frames.h"

#include "AreaShrink.h"
#include "I420Conversion.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <wels/codec_api.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

/// OpenCV would spread each call over its pool of worker threads, which then spin waiting for
/// the next one: for a frame a second that costs the process ten times the work itself. Every
/// call runs on the caller's thread instead, set once as the library loads. The setting is
/// OpenCV's, so it holds for the recogniser's OpenCV in the same process too, which spends far
/// less CPU on its frame that way as well.
[[maybe_unused]] const bool runsOnTheCallingThread = [] {
    try {
        cv::setNumThreads(0);
    } catch (...) {
        return false;
    }
    return true;
}();

int failed(const char* what, char* error, size_t errorSize)
{
    if (error && errorSize > 0)
        std::snprintf(error, errorSize, "%s", what);
    return VISION_FRAMES_FAILED;
}

template <typename Work>
int guarded(Work work, char* error, size_t errorSize)
{
    try {
        work();
        return VISION_FRAMES_OK;
    } catch (const std::exception& exception) {
        return failed(exception.what(), error, errorSize);
    } catch (...) {
        return failed("unknown failure", error, errorSize);
    }
}

}

extern "C" int vision_frames_resize(const uint8_t* source, int width, int height, size_t stride,
                                    uint8_t* target, int target_width, int target_height,
                                    size_t target_stride, int channels, int interpolation,
                                    char* error, size_t error_size)
{
    if (!source || !target || channels < 1 || channels > CV_CN_MAX)
        return failed("invalid resize arguments", error, error_size);
    // OpenCV's own general area path adds each source pixel into memory one at a time; the same
    // sums held in registers give the same bytes in a fraction of the time.
    if (interpolation == VISION_FRAMES_AREA && width > 0 && height > 0
        && stride >= std::size_t(width) * std::size_t(channels)
        && target_stride >= std::size_t(target_width) * std::size_t(channels)
        && vision_frames::shrinkByArea(source, width, height, stride, target, target_width,
                                       target_height, target_stride, channels))
        return VISION_FRAMES_OK;
    return guarded(
        [&] {
            const int type = CV_8UC(channels);
            const cv::Mat from(height, width, type, const_cast<uint8_t*>(source), stride);
            cv::Mat to(target_height, target_width, type, target, target_stride);
            cv::resize(from, to, to.size(), 0, 0,
                       interpolation == VISION_FRAMES_AREA ? cv::INTER_AREA : cv::INTER_LINEAR);
        },
        error, error_size);
}

extern "C" int vision_frames_use_wide_vectors(int allowed)
{
    return vision_frames::useWideVectors(allowed != 0) ? 1 : 0;
}

extern "C" int vision_frames_bgra_to_i420(const uint8_t* source, int width, int height,
                                          size_t stride, uint8_t* target, char* error,
                                          size_t error_size)
{
    if (!source || !target)
        return failed("invalid conversion arguments", error, error_size);
    // OpenCV's conversion, on this one thread, takes several times as long as the same sums
    // eight pixels at a time.
    if (vision_frames::bgraToI420(source, width, height, stride, target))
        return VISION_FRAMES_OK;
    return guarded(
        [&] {
            const cv::Mat from(height, width, CV_8UC4, const_cast<uint8_t*>(source), stride);
            cv::Mat to(height * 3 / 2, width, CV_8UC1, target);
            cv::cvtColor(from, to, cv::COLOR_BGRA2YUV_I420);
        },
        error, error_size);
}

extern "C" int vision_frames_bgra_to_i420_scaled(const uint8_t* source, int width, int height,
                                                 size_t stride, uint8_t* target, int target_width,
                                                 int target_height, int interpolation, char* error,
                                                 size_t error_size)
{
    if (!source || !target || width <= 0 || height <= 0 || width % 2 || height % 2
        || target_width <= 0 || target_height <= 0 || target_width % 2 || target_height % 2)
        return failed("invalid conversion arguments", error, error_size);
    // The whole picture at the source's size would go to memory and come back for each plane.
    if (interpolation == VISION_FRAMES_AREA
        && vision_frames::bgraToI420Shrunk(source, width, height, stride, target, target_width,
                                           target_height))
        return VISION_FRAMES_OK;
    // Otherwise in two steps, through a picture at the source's size that each thread keeps: a
    // clip's frames share one size.
    thread_local std::vector<uint8_t> whole;
    const int sized = guarded(
        [&] { whole.resize(std::size_t(width) * std::size_t(height) * 3 / 2); }, error, error_size);
    if (sized != VISION_FRAMES_OK)
        return sized;
    const int converted =
        vision_frames_bgra_to_i420(source, width, height, stride, whole.data(), error, error_size);
    if (converted != VISION_FRAMES_OK)
        return converted;
    // The luma plane at full size, then the two chroma planes at half size each way.
    const struct {
        int fromWidth, fromHeight, toWidth, toHeight;
    } planes[] = {
        {width, height, target_width, target_height},
        {width / 2, height / 2, target_width / 2, target_height / 2},
        {width / 2, height / 2, target_width / 2, target_height / 2},
    };
    const uint8_t* from = whole.data();
    uint8_t* to = target;
    for (const auto& plane : planes) {
        const int resized =
            vision_frames_resize(from, plane.fromWidth, plane.fromHeight,
                                 std::size_t(plane.fromWidth), to, plane.toWidth, plane.toHeight,
                                 std::size_t(plane.toWidth), 1, interpolation, error, error_size);
        if (resized != VISION_FRAMES_OK)
            return resized;
        from += std::size_t(plane.fromWidth) * std::size_t(plane.fromHeight);
        to += std::size_t(plane.toWidth) * std::size_t(plane.toHeight);
    }
    return VISION_FRAMES_OK;
}

extern "C" int vision_frames_create_h264_encoder(ISVCEncoder** encoder)
{
    return encoder ? WelsCreateSVCEncoder(encoder) : 1;
}

extern "C" void vision_frames_destroy_h264_encoder(ISVCEncoder* encoder)
{
    if (encoder)
        WelsDestroySVCEncoder(encoder);
}
