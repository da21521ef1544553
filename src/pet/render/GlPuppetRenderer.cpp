/*
 * Draws a puppet's meshes in draw order and clips masked ones by coverage rendered into one colour
 * channel per distinct mask list. drawModel drives a frame: it builds shaders and buffers if
 * needed, picks where the coverage goes, then walks the visible meshes and renders a new batch of
 * masks when the current one lacks the list a mesh needs. drawMesh reads its channel from
 * m_maskChannel, so that has to be set before a mask or masked draw. The compiled programs are
 * shared by all renderers in the process, while vertex buffers and the mask target belong to one
 * instance.
 */
#include <GL/glew.h>

#include "pet/render/GlPuppetRenderer.h"

#include "pet/model/Framework.h"
#include "pet/model/Puppet.h"
#include "pet/render/GlContextCheck.h"

#include <algorithm>
#include <span>
#include <string>

namespace lumiaro {

namespace {

// The InFrame programs keep the masks' coverage in a second attachment of the frame's target and
// read it back as the pixel under the fragment.
enum Program { Normal = 0, Mask, Masked, MaskInFrame, MaskedInFrame, ProgramCount };

// A uniform location stays -1 when the linked program has no such active uniform. GL ignores
// uniform calls at -1, so one struct serves programs that use different uniforms.
struct ShaderProgram {
    GLuint program = 0;
    GLint position = -1;
    GLint texCoord = -1;
    GLint matrix = -1;
    GLint texture = -1;
    GLint mask = -1;
    GLint baseColor = -1;
    GLint premultiply = -1;
    GLint maskChannel = -1;
};

// tried tells a set that was never built from one that failed. ok covers the first three programs;
// inFrame adds the two that read the framebuffer and can be false while ok is true.
struct ShaderSet {
    bool tried = false;
    bool ok = false;
    bool inFrame = false;
    ShaderProgram programs[ProgramCount];
};

// Program names mean something only in the context that linked them or one sharing with it, so
// ReleaseShaders has to run before an unrelated context draws.
ShaderSet g_shaders;
// Read at each frame in attachMasksToFrame, so a change takes effect at the next drawModel without
// rebuilding shaders.
bool g_masksInFrameAllowed = true;

/// A fragment shader that reads the pixel it draws over, coherently, and what a second attachment
/// of the frame's target needs.
bool fetchesFramebuffer()
{
    // GLEW leaves an entry point null when the driver does not offer it. Testing the pointers once
    // here lets the in-frame path call them unchecked.
    return GLEW_EXT_shader_framebuffer_fetch && glDrawBuffers && glColorMaski && glClearBufferfv
           && glFramebufferTexture2D && glGetFramebufferAttachmentParameteriv;
}

// Returns an empty string when the file cannot be loaded, which build takes as failure.
std::string loadSource(const char* name)
{
    const std::string path = std::string("FrameworkShaders/") + name;
    unsigned size = 0;
    unsigned char* bytes = puppet::Framework::LoadFile(path.c_str(), &size);
    if (!bytes) {
        puppet::Framework::Log(puppet::FrameworkOption::Error, "shader source missing: %s",
                               path.c_str());
        return {};
    }
    // The bytes are copied by their explicit size, not up to a terminator, before the buffer goes
    // back to the framework that supplied it.
    std::string source(reinterpret_cast<const char*>(bytes), size);
    puppet::Framework::ReleaseBytes(bytes);
    return source;
}

// Returns 0 on failure, a name GL never gives to a real shader, after logging the driver's message
// under `name`.
GLuint compile(GLenum kind, const std::string& source, const char* name)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed so that the log prints as an empty string if the driver writes nothing into it.
        char log[400] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        puppet::Framework::Log(puppet::FrameworkOption::Error, "shader %s failed: %s", name, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// `out` is written only after a successful link, so a program that failed keeps name 0 and
// locations of -1.
bool build(ShaderProgram& out, const std::string& vertex, const char* fragmentName)
{
    const std::string fragment = loadSource(fragmentName);
    if (vertex.empty() || fragment.empty())
        return false;
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, "VertShaderSrc.vert");
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, fragmentName);
    // Both stages are compiled before either is checked, so one attempt logs the errors of both;
    // the one that did compile is deleted here.
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL keeps it until the program holding it is
    // deleted, so the program is then all there is to keep track of.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        puppet::Framework::Log(puppet::FrameworkOption::Error, "shader program %s failed to link",
                               fragmentName);
        glDeleteProgram(program);
        return false;
    }
    out.program = program;
    out.position = glGetAttribLocation(program, "a_position");
    out.texCoord = glGetAttribLocation(program, "a_texCoord");
    out.matrix = glGetUniformLocation(program, "u_matrix");
    out.texture = glGetUniformLocation(program, "s_texture0");
    out.mask = glGetUniformLocation(program, "s_mask");
    out.baseColor = glGetUniformLocation(program, "u_baseColor");
    out.premultiply = glGetUniformLocation(program, "u_premultiply");
    out.maskChannel = glGetUniformLocation(program, "u_maskChannel");
    return true;
}

bool ensureShaders()
{
    if (g_shaders.tried)
        return g_shaders.ok;
    // Set before the build so that a failure is remembered as well. Later calls then return false
    // at once, without reading files or logging again, until ReleaseShaders resets the set.
    g_shaders.tried = true;
    puppet::Framework::AtDispose(&GlPuppetRenderer::ReleaseShaders);
    const std::string vertex = loadSource("VertShaderSrc.vert");
    g_shaders.ok = build(g_shaders.programs[Normal], vertex, "FragShaderSrc.frag")
                   && build(g_shaders.programs[Mask], vertex, "FragShaderSrcMask.frag")
                   && build(g_shaders.programs[Masked], vertex, "FragShaderSrcMasked.frag");
    // These two programs are optional. If either fails, ok stays true and masks go through a
    // target of their own.
    g_shaders.inFrame =
        g_shaders.ok && fetchesFramebuffer()
        && build(g_shaders.programs[MaskInFrame], vertex, "FragShaderSrcMaskInFrame.frag")
        && build(g_shaders.programs[MaskedInFrame], vertex, "FragShaderSrcMaskedInFrame.frag");
    return g_shaders.ok;
}

}

// Calling this ahead of the first frame takes file reading and compiling out of drawModel.
bool GlPuppetRenderer::PrepareShaders()
{
    return ensureShaders();
}

bool GlPuppetRenderer::MasksInFrameAvailable()
{
    return ensureShaders() && g_shaders.inFrame;
}

void GlPuppetRenderer::SetMasksInFrameAllowedForTesting(bool allowed)
{
    g_masksInFrameAllowed = allowed;
}

// Makes no GL calls, so it needs no current context. Clearing tried is what makes the next
// ensureShaders build again.
void GlPuppetRenderer::ReleaseShaders()
{
    // The programs belong to the context that made them; a lost context took them along.
    g_shaders = ShaderSet{};
}

// Deletes the names this renderer generated; textures handed to bindTexture are not deleted here.
GlPuppetRenderer::~GlPuppetRenderer()
{
    // Without a context the names went with it, or belong to one that is not ours to touch.
    if (!hasCurrentGlContext())
        return;
    for (const MeshBuffers& b : m_buffers) {
        const GLuint names[3] = {b.positions, b.uvs, b.indices};
        glDeleteBuffers(3, names);
    }
    // A renderer that has met no visible masked mesh never made these three, and their names are
    // still 0.
    if (m_maskFramebuffer)
        glDeleteFramebuffers(1, &m_maskFramebuffer);
    if (m_maskTexture)
        glDeleteTextures(1, &m_maskTexture);
    if (m_settleIndices)
        glDeleteBuffers(1, &m_settleIndices);
}

// Stores the name only. Slots grow on demand and gaps hold 0: binding index 3 first makes four
// slots, with 0 to 2 empty. A negative index is ignored.
void GlPuppetRenderer::bindTexture(int index, unsigned glTexture)
{
    if (index < 0)
        return;
    if (int(m_textures.size()) <= index)
        m_textures.resize(std::size_t(index) + 1, 0);
    m_textures[index] = glTexture;
}

// Gives 0 for an index that is out of range or was never bound. Binding texture 0 is valid in GL,
// so drawMesh passes the result on without a check.
unsigned GlPuppetRenderer::boundTexture(int index) const
{
    return index >= 0 && index < int(m_textures.size()) ? m_textures[index] : 0;
}

// Runs once per renderer and sizes the buffers by the first puppet drawn. One renderer therefore
// has to go on drawing that same puppet.
void GlPuppetRenderer::ensureBuffers(const puppet::Puppet& puppet)
{
    if (!m_buffers.empty() || puppet.meshCount() == 0)
        return;
    m_buffers.resize(std::size_t(puppet.meshCount()));
    for (int i = 0; i < puppet.meshCount(); ++i) {
        const puppet::MeshData& mesh = puppet.mesh(i);
        MeshBuffers& b = m_buffers[i];
        GLuint names[3];
        glGenBuffers(3, names);
        b = {names[0], names[1], names[2]};
        glBindBuffer(GL_ARRAY_BUFFER, b.uvs);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.uvs.size() * sizeof(float)), mesh.uvs.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, b.positions);
        // Positions change from frame to frame, so only storage is reserved here. It is sized by
        // the UVs because both hold two floats per vertex: 100 vertices need 200 floats, or 800
        // bytes. drawMesh fills it with glBufferSubData, which cannot enlarge it.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.uvs.size() * sizeof(float)), nullptr,
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     GLsizeiptr(mesh.indices.size() * sizeof(std::uint16_t)), mesh.indices.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// A size change replaces the texture's storage but keeps the texture and framebuffer names.
// drawModel calls this for each masked mesh, where the comparison of sizes returns early.
bool GlPuppetRenderer::ensureMaskTarget(int width, int height)
{
    // The pointer is null where framebuffer objects are not supported.
    if (!glGenFramebuffers)
        return false;
    if (m_maskFramebuffer && m_maskWidth == width && m_maskHeight == height)
        return true;
    if (!m_maskTexture)
        glGenTextures(1, &m_maskTexture);
    glBindTexture(GL_TEXTURE_2D, m_maskTexture);
    // Null data allocates without filling, so the contents are undefined until drawMaskBatch
    // clears them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has a single level. GL's default minification filter wants mipmaps and would
    // make the texture incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // All three indices name vertex 0, so the triangle has no area. The buffer does not depend on
    // the target's size and is made once.
    if (!m_settleIndices) {
        constexpr std::uint16_t kOneVertex[3] = {0, 0, 0};
        glGenBuffers(1, &m_settleIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_settleIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kOneVertex, kOneVertex, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (!m_maskFramebuffer)
        glGenFramebuffers(1, &m_maskFramebuffer);
    // The caller may be in the middle of a frame, so its framebuffer is remembered and bound again
    // after the check.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, m_maskFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_maskTexture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A target that could not be completed leaves the meshes drawn unclipped into the frame.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    m_maskWidth = width;
    m_maskHeight = height;
    return complete;
}

// Sets up program, blending, culling, attributes, textures and uniforms itself, but draws with the
// framebuffer, viewport and colour masks the caller left. For any program but Normal,
// m_maskChannel has to be set first.
void GlPuppetRenderer::drawMesh(const puppet::Puppet& puppet, int mesh, int programIndex,
                                float opacity, bool settleOnly)
{
    const ShaderProgram& p = g_shaders.programs[programIndex];
    const puppet::MeshData& data = puppet.mesh(mesh);
    const MeshBuffers& b = m_buffers[mesh];
    const std::vector<float>& positions = puppet.meshPositions(mesh);

    glUseProgram(p.program);
    // Premultiplied: the source is already weighted by its alpha. A mask's coverage lies in one
    // channel and blends there as an alpha would.
    glEnable(GL_BLEND);
    const bool mask = programIndex == Mask || programIndex == MaskInFrame;
    // The mask factor works per channel: a channel where the source is 0 keeps what it holds, so
    // one list does not disturb another's coverage. Coverage 0.5 over 0.5 gives 0.5 + 0.5 * (1 -
    // 0.5) = 0.75, so overlapping masks add up without passing 1.
    glBlendFunc(GL_ONE, mask ? GL_ONE_MINUS_SRC_COLOR : GL_ONE_MINUS_SRC_ALPHA);
    if (data.culling)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);

    // Uploaded at every draw, so a mesh that is both a mask and part of the picture is uploaded
    // for each use.
    glBindBuffer(GL_ARRAY_BUFFER, b.positions);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(positions.size() * sizeof(float)),
                    positions.data());
    glEnableVertexAttribArray(GLuint(p.position));
    glVertexAttribPointer(GLuint(p.position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, b.uvs);
    glEnableVertexAttribArray(GLuint(p.texCoord));
    glVertexAttribPointer(GLuint(p.texCoord), 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, boundTexture(data.texture));
    glUniform1i(p.texture, 0);
    // MaskedInFrame reads the coverage from the framebuffer, so only Masked needs it on unit 1.
    // Unit 0 is made active again because the texture binds elsewhere count on it.
    if (programIndex == Masked) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_maskTexture);
        glUniform1i(p.mask, 1);
        glActiveTexture(GL_TEXTURE0);
    }
    if (programIndex != Normal) {
        const int c = m_maskChannel;
        // The comparisons convert to 1 or 0 and select one channel: for channel 2 the vector is
        // (0, 0, 1, 0).
        glUniform4f(p.maskChannel, c == 0, c == 1, c == 2, c == 3);
    }
    glUniformMatrix4fv(p.matrix, 1, GL_FALSE, m_mvp.array());
    // With model alpha 0.5 and mesh opacity 0.5, a is 0.25, and a model red of 0.8 is sent as 0.2.
    const float a = m_color[3] * opacity;
    // Opacity scales colour as well as alpha, so that colour never exceeds alpha.
    glUniform4f(p.baseColor, m_color[0] * a, m_color[1] * a, m_color[2] * a, a);
    if (p.premultiply >= 0)
        glUniform1f(p.premultiply, m_premultiplied ? 0.0f : 1.0f);

    if (settleOnly) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_settleIndices);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices);
        glDrawElements(GL_TRIANGLES, GLsizei(data.indices.size()), GL_UNSIGNED_SHORT, nullptr);
    }

    // Locations may differ between programs, so an array left enabled could be one the next
    // program does not set up.
    glDisableVertexAttribArray(GLuint(p.position));
    glDisableVertexAttribArray(GLuint(p.texCoord));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Target and viewport are as the caller had them on return. Blending, culling, depth, stencil,
// scissor and front-face state stay as set here, so whatever draws next has to set its own.
bool GlPuppetRenderer::drawModel(const puppet::Puppet& puppet, bool clearFirst)
{
    if (!ensureShaders())
        return false;
    ensureBuffers(puppet);
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    // The viewport's size is also the mask target's size, so that coverage and frame match pixel
    // for pixel.
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // Scissor and colour mask limit glClear as well as drawing, so both are reset before the first
    // clear.
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Meshes that are nearly transparent or have no indices are dropped here, so no masks are
    // rendered for their sake. They can still act as masks, since drawMaskBatch goes by the mask
    // lists and not by this one.
    std::vector<int> shown;
    for (int mesh : puppet.drawOrder())
        if (puppet.meshOpacity(mesh) > 0.001f && !puppet.mesh(mesh).indices.empty())
            shown.push_back(mesh);
    MaskBatch batch;
    const auto firstMasked = std::find_if(
        shown.begin(), shown.end(), [&](int mesh) { return !puppet.mesh(mesh).masks.empty(); });
    // Coverage in the frame needs a viewport over the whole frame: the origin is checked here, the
    // size in attachMasksToFrame.
    m_masksInFrame = firstMasked != shown.end() && view[0] == 0 && view[1] == 0
                     && attachMasksToFrame(GLuint(target), view[2], view[3]);
    // Into a target of their own, the first masks are drawn before anything else, so that the
    // target is bound once unless more than a target's worth of masks follow.
    if (!m_masksInFrame && firstMasked != shown.end() && ensureMaskTarget(view[2], view[3])) {
        batch = nextMaskBatch(puppet, std::span(firstMasked, shown.end()));
        drawMaskBatch(puppet, batch, view[2], view[3]);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
        glViewport(view[0], view[1], view[2], view[3]);
        // A software rasteriser waits for the masks to be finished when a mesh first samples
        // them, and with them for everything drawn into the target before that mesh, which it
        // then rasterises as a piece of its own. Sampled once before anything is drawn into the
        // target, they are waited for alone, and the whole frame is rasterised after it is
        // flushed, while the calling thread goes on.
        m_maskChannel = batch.channelOf(puppet.mesh(*firstMasked).masks);
        drawMesh(puppet, *firstMasked, Masked, puppet.meshOpacity(*firstMasked), true);
    }
    // Waits until the first masks and the settling draw are done. With the coverage attached to
    // the frame, writes to the second buffer are masked off, so this clears the picture alone.
    if (clearFirst) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int mesh = shown[i];
        const std::vector<int>& masks = puppet.mesh(mesh).masks;
        if (masks.empty() || !ensureMaskTarget(view[2], view[3])) {
            drawMesh(puppet, mesh, Normal, puppet.meshOpacity(mesh));
            continue;
        }
        // On the in-frame path the batch is still empty at the first masked mesh, so this gives -1
        // and its masks are drawn below.
        int channel = batch.channelOf(masks);
        if (channel < 0) {
            // The span starts at this mesh, so its list takes channel 0 and the lookup below finds
            // it. For meshes with lists A, B, A, C, D, E, the first batch holds A to D, and the
            // mesh with E starts a second.
            batch = nextMaskBatch(puppet, std::span(shown).subspan(i));
            drawMaskBatch(puppet, batch, view[2], view[3]);
            if (!m_masksInFrame) {
                glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
                glViewport(view[0], view[1], view[2], view[3]);
            }
            channel = batch.channelOf(masks);
        }
        m_maskChannel = channel;
        drawMesh(puppet, mesh, m_masksInFrame ? MaskedInFrame : Masked, puppet.meshOpacity(mesh));
    }
    // Has to follow the last masked draw, which still reads the second attachment.
    if (m_masksInFrame)
        detachMasksFromFrame();
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Lists are compared element by element, order included: {3, 5} and {5, 3} take two channels.
int GlPuppetRenderer::MaskBatch::channelOf(const std::vector<int>& masks) const
{
    for (std::size_t c = 0; c < channels.size(); ++c)
        if (channels[c] == masks)
            return int(c);
    return -1;
}

GlPuppetRenderer::MaskBatch GlPuppetRenderer::nextMaskBatch(const puppet::Puppet& puppet,
                                                            std::span<const int> meshes)
{
    MaskBatch batch;
    for (int mesh : meshes) {
        const std::vector<int>& masks = puppet.mesh(mesh).masks;
        if (masks.empty() || batch.channelOf(masks) >= 0)
            continue;
        // A fifth distinct list ends the scan; the mesh that needs it starts the next batch in
        // drawModel.
        if (batch.channels.size() == kMaskChannels)
            break;
        batch.channels.push_back(masks);
    }
    return batch;
}

// The queries and the attachment act on the bound framebuffer, so `target` has to be the one
// bound.
bool GlPuppetRenderer::attachMasksToFrame(unsigned target, int width, int height)
{
    // Framebuffer 0 is the default one and takes no attachments.
    if (!g_shaders.inFrame || !g_masksInFrameAllowed || target == 0
        || !ensureMaskTarget(width, height))
        return false;
    // The coverage goes beside a frame of its own size only: attachments of other sizes would
    // clip the frame to the smaller.
    GLint drawBuffer = 0, kind = GL_NONE, frameTexture = 0, besideKind = GL_NONE;
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &frameTexture);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &besideKind);
    // The frame has to be a texture for its size to be queried below. The second attachment must
    // be free because detaching empties it and does not put anything back.
    if (drawBuffer != GL_COLOR_ATTACHMENT0 || kind != GL_TEXTURE || besideKind != GL_NONE)
        return false;
    // Older errors are drained so that the check below sees only those of these queries, such as
    // binding a texture that is not a plain 2D one.
    while (glGetError() != GL_NO_ERROR) {}
    GLint bound = 0, frameWidth = 0, frameHeight = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, GLuint(frameTexture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &frameWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &frameHeight);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (glGetError() != GL_NO_ERROR || frameWidth != width || frameHeight != height)
        return false;

    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, m_maskTexture, 0);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
    // Stored before the completeness check, because detachMasksFromFrame reads it when that check
    // fails.
    m_frameDrawBuffer = drawBuffer;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        detachMasksFromFrame();
        return false;
    }
    // What is drawn into the frame leaves the coverage alone; a mask texture left bound from a
    // frame drawn the other way is not sampled while it is drawn into.
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// Acts on the bound framebuffer, so the frame's target has to be bound still.
void GlPuppetRenderer::detachMasksFromFrame()
{
    // Colour masks belong to the context and not to the framebuffer; left closed, this one would
    // block later drawing into a second buffer elsewhere.
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLenum frame = GLenum(m_frameDrawBuffer);
    glDrawBuffers(1, &frame);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
}

// In the frame's target, framebuffer and viewport stay as they are. Otherwise the mask framebuffer
// and its viewport are left set, and the caller has to restore both.
void GlPuppetRenderer::drawMaskBatch(const puppet::Puppet& puppet, const MaskBatch& batch,
                                     int width, int height)
{
    if (m_masksInFrame) {
        // In tile order, the coverage is drawn before the meshes that read it and after those
        // that read the batch before.
        constexpr GLfloat kClear[4] = {0, 0, 0, 0};
        // Writes are switched from picture to coverage for this batch and back afterwards, so the
        // mask shapes do not show in the frame.
        glColorMaski(0, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // This clear obeys the colour mask, so buffer 1 is opened first. It touches that buffer
        // alone and leaves the picture drawn so far.
        glClearBufferfv(GL_COLOR, 1, kClear);
        for (std::size_t c = 0; c < batch.channels.size(); ++c) {
            m_maskChannel = int(c);
            for (int m : batch.channels[c])
                drawMesh(puppet, m, MaskInFrame, puppet.meshOpacity(m));
        }
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_maskFramebuffer);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Each channel holds the coverage of one set of masks, as the alpha of a target of its own
    // would; one way of blending for all, so that the rasteriser builds no more for them.
    for (std::size_t c = 0; c < batch.channels.size(); ++c) {
        // The index has to be the one channelOf returns for this list, since the masked mesh later
        // selects its channel by it.
        m_maskChannel = int(c);
        for (int m : batch.channels[c])
            drawMesh(puppet, m, Mask, puppet.meshOpacity(m));
    }
}

}
