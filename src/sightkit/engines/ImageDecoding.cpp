#include "sightkit/engines/ImageDecoding.h"

#include "platform/SharedLibrary.h"
#include "sightkit/codecs/ImageCodecs.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/Base64.h"
#include "sightkit/util/Bytes.h"
#include "sightkit/util/Files.h"

namespace grsdk {
namespace {

using Decoder = decltype(sightkit_decode_image);

constexpr int kBgrChannels = 3;
constexpr char kPluginName[] = "sightkit_codecs";

Decoder* loadDecoder()
{
    using platform::SharedLibrary;
    // The plug-in lies beside the file that holds this code.
    const auto folder =
        SharedLibrary::fileContaining(reinterpret_cast<const void*>(&loadDecoder)).parent_path();
    std::string error;
    if (const auto plugin =
            SharedLibrary::load(folder / SharedLibrary::fileName(kPluginName), &error))
        return plugin->function<Decoder>("sightkit_decode_image");
    GRSDK_LOG(Error, "local", "image codecs not loaded: %s", error.c_str());
    return nullptr;
}

std::uint8_t* allocatePixels(int width, int height, void* user)
{
    auto& image = *static_cast<ImageBuffer*>(user);
    const auto size = static_cast<std::size_t>(width) * height * kBgrChannels;
    image = ImageBuffer(std::vector<std::uint8_t>(size), width, height, kBgrChannels);
    return image.storage.data();
}

ImageBuffer decode(ByteView encoded)
{
    if (encoded.empty())
        return {};
    static Decoder* const decoder = loadDecoder();
    ImageBuffer image;
    if (!decoder || !decoder(encoded.data(), encoded.size(), allocatePixels, &image))
        return {};
    return image;
}

}

ImageBuffer decodeImageSource(const std::string& utf8Path, const std::string& base64)
{
    if (utf8Path.empty())
        return decode(decodeBase64Payload(base64));
    SecureBytes contents;
    return ReadEntireFile(utf8Path, &contents, nullptr) ? decode(contents) : ImageBuffer();
}

}
