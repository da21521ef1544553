#include "ui/codec/JpegUtils.h"

#include "core/log/Log.h"

#include <turbojpeg.h>

namespace JpegUtils {
namespace {

constexpr const char* kTag = "JpegUtils";
constexpr int kQuality = 85;
constexpr int kBytesPerPixel = 4;

}

QByteArray encodeBgra(const uchar* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return {};
    tjhandle compressor = tjInitCompress();
    if (!compressor) {
        writeLog(LogWarning, kTag, "tjInitCompress 失败");
        return {};
    }

    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const int status =
        tjCompress2(compressor, pixels, width, width * kBytesPerPixel, height, TJPF_BGRA, &output,
                    &outputSize, TJSAMP_420, kQuality, TJFLAG_FASTDCT);
    QByteArray jpeg;
    if (status == 0 && output && outputSize > 0)
        jpeg = QByteArray(reinterpret_cast<const char*>(output), qsizetype(outputSize));
    else
        writeLog(LogWarning, kTag, "编码失败: %s", tjGetErrorStr2(compressor));
    tjFree(output);
    tjDestroy(compressor);
    return jpeg;
}

}
