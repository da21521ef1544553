/*
 * Turns BGRA frames into H.264 with OpenH264, whose encoder objects are made and destroyed through
 * the frame library. After a successful init, encodeFrame converts each frame into the I420 buffer
 * m_i420, points the encoder at its three planes and copies the resulting bitstream out. The
 * buffer outlives the encoder: close leaves its memory to the thread, and the next init on that
 * thread picks it up.
 */
#include "vision/encode/H264ScreenEncoder.h"

#include "core/log/Log.h"
#include "vision/capture/CapturedFrame.h"

#include "vision/frames/FrameLibrary.h"

#include <wels/codec_api.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumiaro::video {

namespace {

constexpr char kTag[] = "VideoSendTrace";
constexpr int kFixedQp = 15;
constexpr int kTraceWarnings = 2;
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr int kDefaultFps = 1;
/// The largest side the encoder takes; larger targets are refused rather than allocated.
constexpr int kLargestSide = 4096;
constexpr std::size_t kErrorBuffer = 256;

using lumiaro::vision::FrameLibrary;

// Rate control is off, so the layer's fixed quantiser holds and the size of a frame follows its
// content. The picture size and rate stand both in the parameters and in the single spatial layer
// and have to agree. An intra period of 0 asks for no periodic key frames, and entropy mode 0 is
// CAVLC, the only one that baseline allows.
void applySettings(SEncParamExt& params, int width, int height, int fps)
{
    params.iUsageType = SCREEN_CONTENT_REAL_TIME;
    params.iPicWidth = width;
    params.iPicHeight = height;
    params.iRCMode = RC_OFF_MODE;
    params.fMaxFrameRate = float(fps);
    params.iSpatialLayerNum = 1;
    SSpatialLayerConfig& layer = params.sSpatialLayers[0];
    layer.iVideoWidth = width;
    layer.iVideoHeight = height;
    layer.fFrameRate = float(fps);
    layer.uiProfileIdc = PRO_BASELINE;
    layer.iDLayerQp = kFixedQp;
    layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    params.uiIntraPeriod = 0;
    params.eSpsPpsIdStrategy = CONSTANT_ID;
    params.bPrefixNalAddingCtrl = false;
    params.iEntropyCodingModeFlag = 0;
    params.bEnableFrameSkip = false;
    params.iMultipleThreadIdc = 1;
    params.bEnableBackgroundDetection = false;
    params.bEnableAdaptiveQuant = false;
    params.bEnableSceneChangeDetect = true;
}

/// The input picture of the encoder closed last on this thread. A clip's encoder is made and
/// closed for every clip on the same video thread; the next one takes this picture's memory rather
/// than having fresh pages mapped and cleared by the system for every clip.
thread_local std::vector<std::uint8_t> t_spareInput;

/// Only an encoder that the frame library made is ever destroyed, so the library is there.
void destroy(ISVCEncoder*& encoder)
{
    FrameLibrary::get()->destroyH264Encoder(encoder);
    // Clears the caller's pointer as well, so a second close() finds no encoder to shut down.
    encoder = nullptr;
}

}

H264ScreenEncoder::~H264ScreenEncoder()
{
    close();
}

bool H264ScreenEncoder::init(const VideoSettings& settings)
{
    if (m_encoder) {
        writeLog(LogWarning, kTag, "编码器已初始化，先关闭旧实例");
        close();
    }
    m_width = settings.targetWidth;
    m_height = settings.targetHeight;
    m_fps = settings.targetFps;
    // Odd sides have no whole chroma plane, and a huge side is a broken setting, not a clip.
    if (m_width <= 0 || m_height <= 0 || m_fps <= 0 || m_width % 2 || m_height % 2
        || m_width > kLargestSide || m_height > kLargestSide) {
        writeLog(LogError, kTag, "编码器初始化参数无效: %dx%d@%dfps", m_width, m_height, m_fps);
        return false;
    }
    // After a close() the buffer has no memory of its own and takes the thread's spare, if there
    // is one. The assign below then allocates only when the spare is too small; 1280x720 needs
    // 921600 * 3 / 2 = 1382400 bytes.
    if (m_i420.capacity() == 0)
        m_i420.swap(t_spareInput);
    m_i420.assign(size_t(m_width) * size_t(m_height) * 3 / 2, 0);
    const FrameLibrary* frames = FrameLibrary::get();
    ISVCEncoder* encoder = nullptr;
    if (!frames || frames->createH264Encoder(&encoder) != 0 || !encoder) {
        writeLog(LogError, kTag, "WelsCreateSVCEncoder 失败");
        return false;
    }
    SEncParamExt params;
    std::memset(&params, 0, sizeof params);
    if (encoder->GetDefaultParams(&params) != 0) {
        writeLog(LogError, kTag, "GetDefaultParams 失败");
        destroy(encoder);
        return false;
    }
    // Comes after GetDefaultParams, which would otherwise overwrite these choices; fields not set
    // here keep the library's defaults.
    applySettings(params, m_width, m_height, m_fps);
    if (encoder->InitializeExt(&params) != 0) {
        writeLog(LogError, kTag, "OpenH264 InitializeExt 失败");
        destroy(encoder);
        return false;
    }
    int format = videoFormatI420;
    if (encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format) != 0) {
        writeLog(LogError, kTag, "SetOption DATAFORMAT 失败");
        // The encoder is initialised by now, so it is uninitialised before it is destroyed, unlike
        // in the failures above.
        encoder->Uninitialize();
        destroy(encoder);
        return false;
    }
    int trace = kTraceWarnings;
    // The result is not checked, as the trace level affects only what the encoder logs.
    encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &trace);
    // Set last, so a non-null m_encoder means that every required step succeeded.
    m_encoder = encoder;
    writeLog(LogInfo, kTag, "OpenH264 编码器初始化成功: %dx%d@%dfps, fixedQP=%d, baseline, screen",
             m_width, m_height, m_fps, kFixedQp);
    return true;
}

bool H264ScreenEncoder::encodeFrame(const wgc::CapturedFrame& frame, PendingVideoFrame& out,
                                    std::int64_t index)
{
    if (!m_encoder) {
        writeLog(LogError, kTag, "编码器未初始化");
        return false;
    }
    // Negative sides count as 0 here, since converted to size_t they would become huge; the check
    // below then refuses them.
    const size_t expected =
        size_t(std::max(frame.width, 0)) * size_t(std::max(frame.height, 0)) * 4;
    // A buffer shorter than its size says would be read past its end.
    if (frame.bgra.empty() || frame.width <= 0 || frame.height <= 0
        || frame.bgra.size() < expected) {
        writeLog(LogError, kTag, "编码输入无效: size=%dx%d bytes=%zu", frame.width, frame.height,
                 frame.bgra.size());
        return false;
    }
    if (!convertBgraToI420(frame.bgra.data(), frame.width, frame.height))
        return false;
    const size_t lumaSize = size_t(m_width) * size_t(m_height);
    SSourcePicture picture;
    std::memset(&picture, 0, sizeof picture);
    picture.iColorFormat = videoFormatI420;
    picture.iStride[0] = m_width;
    picture.iStride[1] = m_width / 2;
    picture.iStride[2] = m_width / 2;
    // The planes lie one after another: at 1280x720 luma takes 921600 bytes from 0, U 230400 bytes
    // from 921600 and V as many from 1152000.
    picture.pData[0] = m_i420.data();
    picture.pData[1] = m_i420.data() + lumaSize;
    picture.pData[2] = m_i420.data() + lumaSize + lumaSize / 4;
    picture.iPicWidth = m_width;
    picture.iPicHeight = m_height;
    // Milliseconds by position in the clip, not by capture time: index 2 at 1 fps gives 2000.
    picture.uiTimeStamp = index * 1000 / std::max(m_fps, 1);
    SFrameBSInfo info;
    std::memset(&info, 0, sizeof info);
    const int result = m_encoder->EncodeFrame(&picture, &info);
    if (result != 0) {
        writeLog(LogError, kTag, "OpenH264 EncodeFrame 失败, 返回 %d", result);
        return false;
    }
    size_t total = 0;
    for (int layer = 0; layer < info.iLayerNum; ++layer)
        for (int nal = 0; nal < info.sLayerInfo[layer].iNalCount; ++nal)
            total += size_t(info.sLayerInfo[layer].pNalLengthInByte[nal]);
    // A skipped or empty result leaves `out` untouched, because it is written only below this
    // check.
    if (info.eFrameType == videoFrameTypeInvalid || info.eFrameType == videoFrameTypeSkip
        || total == 0)
        return false;
    out.h264.resize(qsizetype(total));
    char* write = out.h264.data();
    for (int layer = 0; layer < info.iLayerNum; ++layer) {
        const SLayerBSInfo& bits = info.sLayerInfo[layer];
        size_t layerSize = 0;
        for (int nal = 0; nal < bits.iNalCount; ++nal)
            layerSize += size_t(bits.pNalLengthInByte[nal]);
        // A layer's NAL units lie back to back in pBsBuf, so one copy of their summed lengths
        // takes them all, start codes included.
        std::memcpy(write, bits.pBsBuf, layerSize);
        write += layerSize;
    }
    out.wallTimeMs = frame.wallTimeMs;
    out.keyFrame = info.eFrameType == videoFrameTypeIDR || info.eFrameType == videoFrameTypeI;
    return true;
}

void H264ScreenEncoder::close()
{
    if (m_encoder) {
        m_encoder->Uninitialize();
        destroy(m_encoder);
        writeLog(LogInfo, kTag, "OpenH264 编码器已关闭");
    }
    // Empty, with its memory left to the thread's next encoder.
    m_i420.clear();
    // The thread keeps the larger of the two buffers. The swap with an empty vector below frees
    // the other, as clear() alone would hold on to its memory.
    if (m_i420.capacity() > t_spareInput.capacity())
        t_spareInput.swap(m_i420);
    std::vector<std::uint8_t>().swap(m_i420);
    // convertBgraToI420 also works without an encoder and sizes its output by these fields, so
    // they return to usable defaults.
    m_width = kDefaultWidth;
    m_height = kDefaultHeight;
    m_fps = kDefaultFps;
}

bool H264ScreenEncoder::convertBgraToI420(const std::uint8_t* data, int width, int height)
{
    if (!data || width <= 0 || height <= 0) {
        writeLog(LogError, kTag, "BGRA→I420 输入无效: data=%p, size=%dx%d",
                 static_cast<const void*>(data), width, height);
        return false;
    }
    // Chroma covers blocks of 2x2 pixels, so an odd last column or row is left out: 1921 becomes
    // 1920, and 1 would become 0, which is refused.
    const int evenWidth = width & ~1;
    const int evenHeight = height & ~1;
    if (width <= 1 || height <= 1) {
        writeLog(LogError, kTag, "BGRA→I420 对齐后尺寸无效: size=%dx%d", evenWidth, evenHeight);
        return false;
    }
    // Allocates when no init has sized the buffer, as on a first call or after close().
    if (m_i420.size() < size_t(m_width) * size_t(m_height) * 3 / 2)
        m_i420.assign(size_t(m_width) * size_t(m_height) * 3 / 2, 0);
    const FrameLibrary* frames = FrameLibrary::get();
    if (!frames) {
        writeLog(LogError, kTag, "OpenCV BGRA→I420 失败: %s", FrameLibrary::failure().c_str());
        return false;
    }
    char error[kErrorBuffer] = {};
    // Taken from the full width, not the even one: a row 1921 pixels wide is 7684 bytes long
    // though only 7680 are used, and a shorter stride would shift each following row.
    const std::size_t stride = std::size_t(width) * 4;
    if (evenWidth == m_width && evenHeight == m_height) {
        if (frames->bgraToI420(data, evenWidth, evenHeight, stride, m_i420.data(), error,
                               sizeof error)
            != VISION_FRAMES_OK) {
            writeLog(LogError, kTag, "OpenCV BGRA→I420 失败: %s", error);
            return false;
        }
        return true;
    }
    // Chosen by pixel count, not by side: 1920x1080 to 1280x720 goes from 2073600 to 921600 pixels
    // and averages areas, while 1024x768, with 786432, is enlarged linearly.
    const int interpolation =
        size_t(m_width) * size_t(m_height) < size_t(evenWidth) * size_t(evenHeight)
            ? VISION_FRAMES_AREA
            : VISION_FRAMES_LINEAR;
    // Each plane is scaled on its own into its place; a shrink is done a few rows at a time.
    if (frames->bgraToI420Scaled(data, evenWidth, evenHeight, stride, m_i420.data(), m_width,
                                 m_height, interpolation, error, sizeof error)
        != VISION_FRAMES_OK) {
        writeLog(LogError, kTag, "OpenCV BGRA→I420 失败: %s", error);
        return false;
    }
    return true;
}

}
