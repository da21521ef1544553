#pragma once

#include "pet/model/Matrix44.h"

#include <array>
#include <span>
#include <vector>

namespace lumiaro::puppet {
class Puppet;
}

namespace lumiaro {

/// Draws a puppet's meshes with GLSL 1.20 into whatever framebuffer is bound, without depth or
/// stencil: premultiplied blending set on every draw, the opacity multiplying colour and alpha,
/// and masked meshes clipped by their masks through an off-screen coverage texture. The masks of
/// up to four masked meshes are drawn together, one channel each, before the meshes they clip:
/// a software rasteriser pays for every change of target. Where the fragment shaders can read the
/// pixel they draw over (and on a software rasteriser that is where it pays), the coverage lies in
/// a second attachment of the frame's own target instead, so that the masks and the frame are one
/// piece of work for it; the picture is the same.
/// Needs the GL context current for every call, the destructor included.
class GlPuppetRenderer {
public:
    GlPuppetRenderer() = default;
    ~GlPuppetRenderer();
    GlPuppetRenderer(const GlPuppetRenderer&) = delete;
    GlPuppetRenderer& operator=(const GlPuppetRenderer&) = delete;

    void bindTexture(int index, unsigned glTexture);
    unsigned boundTexture(int index) const;
    void setPremultipliedAlpha(bool premultiplied) { m_premultiplied = premultiplied; }
    void setModelColor(float r, float g, float b, float a) { m_color = {r, g, b, a}; }
    const std::array<float, 4>& modelColor() const { return m_color; }
    void setMvpMatrix(const puppet::Matrix44& mvp) { m_mvp = mvp; }
    /// Draws into the bound target, with `clearFirst` cleared to transparent first. False when
    /// the shaders could not be built; nothing is drawn or cleared then.
    bool drawModel(const puppet::Puppet& puppet, bool clearFirst = false);

    /// Builds the shaders for the current context, once; false when they cannot be built, as
    /// when their sources are missing.
    static bool PrepareShaders();
    /// Whether the current context's driver lets the shaders read the pixel they draw over, so
    /// that a frame's masks can go into its own target (builds the shaders first).
    static bool MasksInFrameAvailable();
    /// Whether the last frame drawn held the masks' coverage in the frame's own target.
    bool drewMasksInFrame() const { return m_masksInFrame; }
    /// With false, the masks are drawn into a target of their own wherever they could go into
    /// the frame's; what a frame looks like does not depend on it.
    static void SetMasksInFrameAllowedForTesting(bool allowed);
    /// Forgets the shaders of the current context, so that the next context builds its own.
    static void ReleaseShaders();

private:
    struct MeshBuffers {
        unsigned positions = 0;
        unsigned uvs = 0;
        unsigned indices = 0;
    };
    static constexpr std::size_t kMaskChannels = 4;
    /// The mask lists whose coverage the mask target holds, one channel each.
    struct MaskBatch {
        std::vector<std::vector<int>> channels;
        /// −1 when the target does not hold them.
        int channelOf(const std::vector<int>& masks) const;
    };
    /// The mask lists of the masked meshes in `meshes`, from the first on, that one target holds.
    static MaskBatch nextMaskBatch(const puppet::Puppet& puppet, std::span<const int> meshes);
    void drawMaskBatch(const puppet::Puppet& puppet, const MaskBatch& batch, int width, int height);
    void ensureBuffers(const puppet::Puppet& puppet);
    bool ensureMaskTarget(int width, int height);
    /// Attaches the coverage to the bound target beside the frame; false, with nothing changed,
    /// where it cannot go there.
    bool attachMasksToFrame(unsigned target, int width, int height);
    void detachMasksFromFrame();
    /// With `settleOnly`, a triangle of no area instead of the mesh: its state as it would be
    /// drawn with, and not one pixel.
    void drawMesh(const puppet::Puppet& puppet, int mesh, int program, float opacity,
                  bool settleOnly = false);

    std::vector<MeshBuffers> m_buffers;
    std::vector<unsigned> m_textures;
    std::array<float, 4> m_color{1, 1, 1, 1};
    puppet::Matrix44 m_mvp;
    bool m_premultiplied = true;
    unsigned m_maskFramebuffer = 0;
    unsigned m_maskTexture = 0;
    /// Three indices of the same vertex.
    unsigned m_settleIndices = 0;
    int m_maskWidth = 0;
    int m_maskHeight = 0;
    int m_maskChannel = 0;
    bool m_masksInFrame = false;
    /// The frame target's draw buffer before the coverage was attached beside it.
    int m_frameDrawBuffer = 0;
};

}
