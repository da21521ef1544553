#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lumiaro {

/// The pet's model textures on the GPU, premultiplied. Keeps a hot set of recently shown models'
/// textures within a budget across model changes, and a store of pixels that a worker decoded
/// ahead so that the GUI thread only uploads them.
class LAppTextureManager {
public:
    struct TextureInfo {
        unsigned id = 0;
        int width = 0;
        int height = 0;
        std::string fileName;
    };
    struct PreDecoded {
        std::string path;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels; // RGBA, premultiplied
        std::uint64_t number = 0;
    };

    static constexpr std::uint64_t kHotBudgetBytes = 1366ull * 1024 * 1024;
    static constexpr std::uint64_t kPreDecodedBudgetBytes = 512ull * 1024 * 1024;

    LAppTextureManager() = default;
    ~LAppTextureManager();
    LAppTextureManager(const LAppTextureManager&) = delete;
    LAppTextureManager& operator=(const LAppTextureManager&) = delete;

    /// GUI thread, context current. Null when the file is unreadable or not a PNG.
    TextureInfo* CreateTextureFromPngFile(const std::string& path);
    /// Any thread.
    void PreDecodeTexture(const std::string& path);
    void MarkHotTextures();
    void ReleaseTexturesExceptHot();
    void ReleaseTextures();

    /// Drops the pre-decoded pixels of `path`, if any; under the mutex.
    void DropPreDecoded(const std::string& path);
    /// Starts protecting what is decoded from now on against eviction; under the mutex.
    void BeginPrepare();
    void EndPrepare();

    int liveTextures() const { return m_liveTextures; }
    const std::vector<TextureInfo*>& textures() const { return m_textures; }
    std::size_t hotCount() const { return m_hot.size(); }
    std::uint64_t hotBytes() const;
    bool isHot(const std::string& path) const { return m_hot.count(path) != 0; }
    bool hasPreDecoded(const std::string& path);
    std::uint64_t preDecodedBytes();

    /// Estimated GPU bytes of a texture: RGBA with its mipmaps.
    static std::uint64_t gpuBytes(int width, int height)
    {
        return std::uint64_t(width) * std::uint64_t(height) * 16 / 3;
    }

    /// The state the preparation of a model reads and sets under `mutex`.
    std::mutex mutex;
    std::uint64_t preDecodeCounter = 0;
    std::uint64_t prepareStartNumber = 0;
    bool prepareInProgress = false;

private:
    struct Hot {
        std::uint64_t bytes;
        std::uint64_t use;
    };
    void deleteTexture(TextureInfo* texture);
    void EvictPreDecoded(std::uint64_t limit);

    std::map<std::string, Hot> m_hot;
    std::uint64_t m_hotCounter = 0;
    std::map<std::string, PreDecoded> m_preDecoded;
    std::uint64_t m_preDecodedBytes = 0;
    std::atomic<int> m_liveTextures{0};
    std::vector<TextureInfo*> m_textures;
};

/// Decodes PNG bytes to premultiplied RGBA, (c × (a + 1)) >> 8 for each colour; false for
/// anything but a PNG. `channels` gets the file's own channel count.
bool decodePremultipliedPng(const unsigned char* bytes, unsigned size,
                            std::vector<std::uint8_t>& pixels, int& width, int& height,
                            int& channels);

}
