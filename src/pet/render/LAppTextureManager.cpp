/*
 * Uploads premultiplied PNG pixels as OpenGL textures and keeps them across model changes, with
 * two budgets: one for textures marked hot, one for pixels decoded ahead. PreDecodeTexture fills
 * the pixel store, CreateTextureFromPngFile takes from it or decodes the file itself, and
 * ReleaseTexturesExceptHot later frees what MarkHotTextures did not mark. The pixel store and the
 * prepare state are guarded by the mutex, while the texture list and the hot map are used without
 * it and belong to the GUI thread. GLEW has to be included ahead of other OpenGL headers.
 */
#include <GL/glew.h>

#include "pet/render/LAppTextureManager.h"

#include "pet/model/LAppPlatform.h"
#include "pet/render/GlContextCheck.h"

#include <QtGlobal>

#include <memory>

namespace lumiaro {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Owns the bytes of a loaded file, so that the early returns after a failed decode release them
// too.
struct Bytes {
    unsigned char* data = nullptr;
    ~Bytes() { LAppPlatform::ReleaseBytes(data); }
};

}

// The context should still be current here: without one the GL names are not deleted, only the
// records.
LAppTextureManager::~LAppTextureManager()
{
    ReleaseTextures();
}

std::uint64_t LAppTextureManager::hotBytes() const
{
    std::uint64_t sum = 0;
    for (const auto& [path, hot] : m_hot)
        sum += hot.bytes;
    return sum;
}

bool LAppTextureManager::hasPreDecoded(const std::string& path)
{
    const std::lock_guard lock(mutex);
    return m_preDecoded.count(path) != 0;
}

std::uint64_t LAppTextureManager::preDecodedBytes()
{
    const std::lock_guard lock(mutex);
    return m_preDecodedBytes;
}

// Takes the mutex itself, which is not recursive, so a caller must not already hold it.
void LAppTextureManager::DropPreDecoded(const std::string& path)
{
    const std::lock_guard lock(mutex);
    const auto found = m_preDecoded.find(path);
    if (found == m_preDecoded.end())
        return;
    // The byte total is kept by hand: whatever removes an entry must subtract width × height × 4
    // first, while the entry still exists.
    m_preDecodedBytes -=
        std::uint64_t(found->second.width) * std::uint64_t(found->second.height) * 4;
    m_preDecoded.erase(found);
}

void LAppTextureManager::BeginPrepare()
{
    const std::lock_guard lock(mutex);
    prepareInProgress = true;
    // The number the next decoded entry will get. With the counter at 7 this is 8, so entries 1 to
    // 7 may be evicted during the preparation and 8 onwards may not.
    prepareStartNumber = preDecodeCounter + 1;
}

void LAppTextureManager::EndPrepare()
{
    const std::lock_guard lock(mutex);
    // Nothing is evicted here: a store that grew past its budget during the preparation shrinks
    // when a later decode is stored.
    prepareInProgress = false;
}

LAppTextureManager::TextureInfo*
LAppTextureManager::CreateTextureFromPngFile(const std::string& path)
{
    for (TextureInfo* texture : m_textures) {
        if (texture->fileName != path)
            continue;
        // A texture in use again loses its hot mark, so it no longer counts towards the hot budget
        // and cannot be evicted as the oldest. It must be marked again before
        // ReleaseTexturesExceptHot, or it is freed there.
        if (m_hot.erase(path) > 0)
            qInfo("[Live2DPerf] HotCache hit: %s", path.c_str());
        // The texture is already on the GPU, so pixels decoded for it meanwhile would only take up
        // the budget.
        DropPreDecoded(path);
        return texture;
    }
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    bool preDecoded = false;
    {
        // The lock covers just the handover. The pixels are moved out, not copied, and the slow
        // upload runs unlocked so that a decoding worker does not wait for it.
        const std::lock_guard lock(mutex);
        const auto found = m_preDecoded.find(path);
        if (found != m_preDecoded.end()) {
            pixels = std::move(found->second.pixels);
            width = found->second.width;
            height = found->second.height;
            m_preDecodedBytes -= std::uint64_t(width) * std::uint64_t(height) * 4;
            m_preDecoded.erase(found);
            preDecoded = true;
        }
    }
    if (preDecoded) {
        qInfo("[Live2D] texture (pre-decoded hit): %s (%dx%d)", path.c_str(), width, height);
    } else {
        unsigned size = 0;
        Bytes bytes{LAppPlatform::LoadFileAsBytes(path, &size)};
        if (!bytes.data) {
            qWarning("[Live2D] texture load FAILED (file not readable): %s", path.c_str());
            return nullptr;
        }
        int channels = 0;
        if (!decodePremultipliedPng(bytes.data, size, pixels, width, height, channels)) {
            qWarning("[Live2D] texture decode FAILED (stb_image): %s", path.c_str());
            return nullptr;
        }
        qInfo("[Live2D] texture loaded: %s (%dx%d ch=%d)", path.c_str(), width, height, channels);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    // The minifying filter set next reads mipmaps; without them the texture would be incomplete
    // and not sample properly.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    auto* info = new TextureInfo{id, width, height, path};
    m_textures.push_back(info);
    ++m_liveTextures;
    return info;
}

// Frees the record in either case, but lowers the live count only when the GL name is really
// deleted, so the count still includes names skipped for want of a context. The caller removes the
// pointer from the list.
void LAppTextureManager::deleteTexture(TextureInfo* texture)
{
    if (hasCurrentGlContext()) {
        const GLuint id = texture->id;
        glDeleteTextures(1, &id);
        --m_liveTextures;
    } else {
        LAppPlatform::PrintLog(
            "[LAppTextureManager] ReleaseTexture without GL context, id=%u skipped", texture->id);
    }
    delete texture;
}

void LAppTextureManager::ReleaseTextures()
{
    if (m_textures.empty())
        return;
    std::uint64_t est = 0;
    for (const TextureInfo* t : m_textures)
        est += gpuBytes(t->width, t->height);
    // Logged before the deletions, so the live figure still includes the textures about to go.
    LAppPlatform::PrintLog("[Live2DPerf] ReleaseTextures: freed=%u est=%.1fMiB live=%d",
                           unsigned(m_textures.size()), double(est) / kMiB, m_liveTextures.load());
    for (TextureInfo* t : m_textures)
        deleteTexture(t);
    m_textures.clear();
    m_hot.clear();
}

void LAppTextureManager::MarkHotTextures()
{
    std::uint64_t added = 0;
    for (const TextureInfo* t : m_textures) {
        const auto found = m_hot.find(t->fileName);
        if (found == m_hot.end()) {
            const std::uint64_t bytes = gpuBytes(t->width, t->height);
            // Sizes are estimates with mipmaps: 4096 × 4096 gives about 85.3 MiB, so sixteen such
            // textures (1365.3 MiB) fit the budget and a seventeenth does not.
            m_hot.emplace(t->fileName, Hot{bytes, ++m_hotCounter});
            added += bytes;
        } else {
            // A higher use number means marked more recently; eviction starts from the lowest.
            found->second.use = ++m_hotCounter;
        }
    }
    LAppPlatform::PrintLog(
        "[Live2DPerf] HotCache mark: entries=%u new=%.1fMiB hotTotal=%.1fMiB budget=%.0fMiB",
        unsigned(m_hot.size()), double(added) / kMiB, double(hotBytes()) / kMiB, 1366.0);
}

void LAppTextureManager::ReleaseTexturesExceptHot()
{
    // Trims the hot set first, least recently marked first, so that the second pass sees the final
    // set.
    while (!m_hot.empty() && hotBytes() > kHotBudgetBytes) {
        auto oldest = m_hot.begin();
        for (auto it = m_hot.begin(); it != m_hot.end(); ++it)
            if (it->second.use < oldest->second.use)
                oldest = it;
        for (auto t = m_textures.begin(); t != m_textures.end(); ++t) {
            if ((*t)->fileName != oldest->first)
                continue;
            LAppPlatform::PrintLog("[Live2DPerf] HotCache evict: %.1fMiB %s",
                                   double(oldest->second.bytes) / kMiB, oldest->first.c_str());
            deleteTexture(*t);
            m_textures.erase(t);
            break;
        }
        // Erased last because the search and the log read its key. It goes even if no texture
        // matched, which lets the loop end.
        m_hot.erase(oldest);
    }
    unsigned freed = 0;
    std::uint64_t est = 0;
    for (auto t = m_textures.begin(); t != m_textures.end();) {
        if (m_hot.count((*t)->fileName)) {
            ++t;
            continue;
        }
        ++freed;
        est += gpuBytes((*t)->width, (*t)->height);
        deleteTexture(*t);
        // Pointers to freed records dangle from here on, so holders of a TextureInfo must have let
        // go of it.
        t = m_textures.erase(t);
    }
    LAppPlatform::PrintLog("[Live2DPerf] ReleaseTexturesExceptHot: freed=%u est=%.1fMiB hotKept=%u "
                           "est=%.1fMiB live=%d",
                           freed, double(est) / kMiB, unsigned(m_hot.size()),
                           double(hotBytes()) / kMiB, m_liveTextures.load());
}

void LAppTextureManager::PreDecodeTexture(const std::string& path)
{
    {
        // A cheap early exit; the lock is released before reading and decoding so that the GUI
        // thread is not held up.
        const std::lock_guard lock(mutex);
        if (m_preDecoded.count(path))
            return;
    }
    unsigned size = 0;
    Bytes bytes{LAppPlatform::LoadFileAsBytes(path, &size)};
    if (!bytes.data) {
        qWarning("[Live2D] PreDecodeTexture: file not readable: %s", path.c_str());
        return;
    }
    PreDecoded entry;
    entry.path = path;
    int channels = 0;
    if (!decodePremultipliedPng(bytes.data, size, entry.pixels, entry.width, entry.height,
                                channels)) {
        qWarning("[Live2D] PreDecodeTexture: decode FAILED: %s", path.c_str());
        return;
    }
    qInfo("[Live2D] PreDecodeTexture: %s (%dx%d)", path.c_str(), entry.width, entry.height);
    const std::lock_guard lock(mutex);
    entry.number = ++preDecodeCounter;
    // Another thread may have stored the same path during the decoding. The newer entry replaces
    // it, and its bytes are subtracted so that they are not counted twice.
    const auto old = m_preDecoded.find(path);
    if (old != m_preDecoded.end()) {
        m_preDecodedBytes -=
            std::uint64_t(old->second.width) * std::uint64_t(old->second.height) * 4;
        m_preDecoded.erase(old);
    }
    m_preDecodedBytes += std::uint64_t(entry.width) * std::uint64_t(entry.height) * 4;
    const std::uint64_t number = entry.number;
    m_preDecoded.emplace(path, std::move(entry));
    // Passing the new entry's own number protects it, since just lower numbers may be evicted.
    EvictPreDecoded(number);
}

// The caller holds the mutex. Removes the lowest-numbered entries below the limit until the store
// fits.
void LAppTextureManager::EvictPreDecoded(std::uint64_t limit)
{
    if (prepareInProgress)
        limit = prepareStartNumber;
    while (m_preDecodedBytes > kPreDecodedBudgetBytes) {
        auto oldest = m_preDecoded.end();
        for (auto it = m_preDecoded.begin(); it != m_preDecoded.end(); ++it)
            if (it->second.number < limit
                && (oldest == m_preDecoded.end() || it->second.number < oldest->second.number))
                oldest = it;
        // What remains is protected, so the store may stay over budget.
        if (oldest == m_preDecoded.end())
            return;
        const std::uint64_t bytes =
            std::uint64_t(oldest->second.width) * std::uint64_t(oldest->second.height) * 4;
        qInfo("[Live2DPerf] PreDecoded evict: %s (%.1fMiB)", oldest->first.c_str(),
              double(bytes) / kMiB);
        m_preDecodedBytes -= bytes;
        m_preDecoded.erase(oldest);
    }
}

}
