#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

struct GrsdkRuntime;

namespace lumiaro::vision {

/// The program's one user of the recognition library: one runtime in client mode, the game's
/// encrypted bundles, and recognition of captured canvases. One thread only.
class GrsdkRecognizer {
public:
    GrsdkRecognizer() = default;
    ~GrsdkRecognizer();
    GrsdkRecognizer(const GrsdkRecognizer&) = delete;
    GrsdkRecognizer& operator=(const GrsdkRecognizer&) = delete;

    /// Gets ready for the bundles of `gameId`; the same bundles again are not reloaded.
    bool prepare(int gameId, const QString& commonGcm, const QString& gameGcm,
                 const QString& aesKeyHex, const QString& version);
    /// `result` gets the library's JSON text. `byteSize` must be `width` × `height` × 4.
    bool recognize(const std::uint8_t* bgra, std::size_t byteSize, int width, int height,
                   QByteArray& result);
    bool ready() const { return m_ready; }

    /// The strategy package of a game, or empty.
    static QByteArray strategyFor(int gameId);

private:
    /// Loads the recognition library on first use; fails as the runtime does when it cannot.
    bool createRuntime();
    bool loadBundles(const QString& aesKeyHex);

    GrsdkRuntime* m_handle = nullptr;
    QByteArray m_strategy;
    QByteArray m_version;
    QString m_commonGcm;
    QString m_gameGcm;
    bool m_ready = false;
};

}
