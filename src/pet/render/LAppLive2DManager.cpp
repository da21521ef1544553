/*
 * Holds the models on show and runs their frame: UpdateModels advances them and fills
 * m_projections, DrawModels draws from that list and keeps a snapshot of the result in m_drawn.
 * FrameWanted, FaceChangedSinceDrawn and DrawnClipBox read that snapshot, so the first two are
 * meaningful only after UpdateModels and before the next draw. ChangeScene swaps the model for the
 * one at a path in the process-wide list, taking a prepared model if its path matches. The lists
 * hold raw pointers to models owned by the manager, so they are emptied together.
 */
#include "pet/render/LAppLive2DManager.h"

#include "pet/model/LAppPlatform.h"
#include "pet/render/GlCalls.h"
#include "pet/render/GlPuppetRenderer.h"
#include "pet/render/LAppDelegate.h"
#include "pet/render/LAppModel.h"
#include "pet/render/LAppTextureManager.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumiaro {

namespace {

// Created by GetInstance and deleted by ReleaseInstance; a pointer kept across ReleaseInstance
// dangles.
LAppLive2DManager* g_manager = nullptr;
// Set once for the process and not per manager, so the message about an unloaded model appears a
// single time instead of each frame.
bool g_reportedUnloaded = false;

// The list lives outside the manager, so a path can be set before the manager exists and outlasts
// ReleaseInstance.
QStringList& modelPaths()
{
    static QStringList paths;
    return paths;
}

}

LAppLive2DManager* LAppLive2DManager::GetInstance()
{
    if (!g_manager)
        g_manager = new LAppLive2DManager;
    return g_manager;
}

LAppLive2DManager* LAppLive2DManager::Existing()
{
    return g_manager;
}

// Works without a manager too, as deleting null does nothing. A later GetInstance starts afresh,
// with opacity 1 and no models.
void LAppLive2DManager::ReleaseInstance()
{
    delete g_manager;
    g_manager = nullptr;
}

LAppLive2DManager::~LAppLive2DManager()
{
    ReleaseAllModel();
    // A prepared model that was never shown is not in m_models, so ReleaseAllModel does not reach
    // it.
    delete m_prebuilt;
}

// Replaces the list, which leaves 0 as the one valid index. The model on show stays until
// ChangeScene is called.
void LAppLive2DManager::SetModelPath(const QString& path)
{
    modelPaths().clear();
    modelPaths().append(path);
}

void LAppLive2DManager::ForgetModelPaths()
{
    modelPaths().clear();
}

const QStringList& LAppLive2DManager::ModelPaths()
{
    return modelPaths();
}

LAppModel* LAppLive2DManager::GetModel(int index) const
{
    return index >= 0 && index < int(m_models.size()) ? m_models[index] : nullptr;
}

bool LAppLive2DManager::HasLoadedModel() const
{
    // The test for empty comes first because front() on an empty vector is undefined.
    return !m_models.empty() && m_models.front()->HasModel();
}

void LAppLive2DManager::ReleaseAllModel()
{
    for (LAppModel* model : m_models)
        delete model;
    m_models.clear();
    // Both lists point at the models just deleted and must not outlive them.
    m_projections.clear();
    m_drawn.clear();
}

// Takes ownership of the model and drops an earlier one that was not used. Handing in the same
// pointer again only renews its path.
void LAppLive2DManager::SetPrebuiltModel(const QString& path, LAppModel* model)
{
    if (m_prebuilt && m_prebuilt != model)
        delete m_prebuilt;
    m_prebuilt = model;
    m_prebuiltPath = path;
}

void LAppLive2DManager::SetModelOpacity(float opacity)
{
    m_modelOpacity = opacity;
    // The snapshot does not record this opacity. Emptying it makes its size differ from
    // m_projections, so LargestMoveSinceDrawn reports infinity and the fade gets drawn even if no
    // vertex moves.
    m_drawn.clear();
    for (LAppModel* model : m_models)
        if (model->GetRenderer())
            model->ApplyModelOpacity(opacity);
}

void LAppLive2DManager::OnDrag(float x, float y)
{
    for (LAppModel* model : m_models)
        model->setDragging(x, y);
}

// An index outside the list returns before anything is released, so the current model stays on
// show.
void LAppLive2DManager::ChangeScene(int index)
{
    const QStringList& paths = modelPaths();
    if (paths.isEmpty() || index < 0 || index >= paths.size())
        return;
    m_sceneIndex = index;
    LAppPlatform::PrintLog("[APP]model index: %d", index);
    const QString entry = paths[index];
    // The entry is split for LoadAssets: "pets/cat/cat.model3.json" gives the folder "pets/cat/"
    // with its closing slash, and the name "cat.model3.json". The byte arrays must live until
    // LoadAssets returns, since it gets their raw pointers.
    const QFileInfo info(entry);
    const QByteArray fileName = info.fileName().toUtf8();
    const QByteArray dir = (info.path() + u'/').toUtf8();
    qInfo("[Live2D] ChangeScene: index=%d modelPath='%s' modelJsonName='%s' ModelDirSize=%d", index,
          dir.constData(), fileName.constData(), int(paths.size()));

    ReleaseAllModel();
    if (LAppTextureManager* textures = LAppDelegate::GetInstance()->GetTextureManager()) {
        textures->MarkHotTextures();
        textures->ReleaseTexturesExceptHot();
    }
    LAppModel* model = nullptr;
    // The paths must match character for character. A prepared model for another path is kept for
    // a later call.
    if (m_prebuilt && m_prebuiltPath == entry) {
        qInfo("[Live2DPerf] ChangeScene: reuse prebuilt model (worker-thread prepared), path='%s'",
              qUtf8Printable(entry));
        model = m_prebuilt;
        // Ownership passes to m_models; without this reset the destructor would delete the model a
        // second time.
        m_prebuilt = nullptr;
        m_prebuiltPath.clear();
    } else {
        model = new LAppModel;
        model->LoadAssets(dir.constData(), fileName.constData());
    }
    m_models.push_back(model);
    // The order matters: FinalizeGL makes the renderer, and ApplyModelOpacity does nothing without
    // one. A model that failed to load passes through all three calls without effect.
    model->FinalizeGL();
    model->ApplyModelOpacity(m_modelOpacity);
    model->StartRandomMotion(LAppModel::kPriorityForce);
}

void LAppLive2DManager::OnUpdate()
{
    UpdateModels();
    DrawModels();
}

void LAppLive2DManager::UpdateModels()
{
    // Cleared before the size test, so a window with no area leaves no projections and DrawModels
    // then just clears the target.
    m_projections.clear();
    // Grows over updates that are not drawn as well, until DrawModels or DrawNothing resets it;
    // FrameWanted paces the idle motion by it.
    m_secondsSinceDrawn += LAppPlatform::GetDeltaTime();
    const LAppDelegate* delegate = LAppDelegate::GetInstance();
    const int w = delegate->GetWindowWidth();
    const int h = delegate->GetWindowHeight();
    if (w <= 0 || h <= 0)
        return;
    for (LAppModel* model : m_models) {
        puppet::Matrix44 projection;
        if (!model->HasModel()) {
            if (!g_reportedUnloaded) {
                g_reportedUnloaded = true;
                LAppPlatform::PrintLog(
                    "Failed to model->GetModel() (model not loaded, suppressed further).");
            }
            continue;
        }
        const float canvasWidth = model->model()->canvasWidthUnits();
        // Both branches keep a unit equally long on both axes. A 300 by 600 window scales y by
        // 0.5, giving 150 pixels per unit each way; an 800 by 400 window scales x by 0.5, giving
        // 200 each way.
        if (canvasWidth > 1.0f && w < h) {
            model->modelMatrix()->setWidth(2.0f);
            projection.scale(1.0f, float(w) / float(h));
        } else {
            projection.scale(float(h) / float(w), 1.0f);
        }
        projection.multiplyBy(m_viewMatrix);
        model->Update();
        projection.multiplyBy(*model->modelMatrix());
        // Pushed in the order of m_models, since the comparisons with m_drawn go by position. A
        // model that is not loaded has no entry.
        m_projections.push_back({model, projection});
    }
}

void LAppLive2DManager::DrawModels()
{
    m_drawn.clear();
    m_secondsSinceDrawn = 0;
    const LAppDelegate* delegate = LAppDelegate::GetInstance();
    // LargestMoveSinceDrawn treats another window size as a change, and turns model units into
    // pixels with this one.
    m_drawnWidth = delegate->GetWindowWidth();
    m_drawnHeight = delegate->GetWindowHeight();
    // The first renderer clears the target once it has drawn its masks, which a software
    // rasteriser would otherwise finish as a frame of its own.
    bool cleared = false;
    for (const auto& [model, projection] : m_projections) {
        if (GlPuppetRenderer* renderer = model->GetRenderer()) {
            renderer->setMvpMatrix(projection);
            if (renderer->drawModel(*model->model(), !cleared))
                cleared = true;
        }
        const puppet::Puppet& puppet = *model->model();
        // The snapshot holds copies, because the next Update overwrites the puppet's own values.
        // It is taken even if the model has no renderer.
        DrawnModel drawn{model, projection, puppet.drawOrder(), {}, {}, model->FaceValues()};
        for (int mesh = 0; mesh < puppet.meshCount(); ++mesh) {
            drawn.opacities.push_back(puppet.meshOpacity(mesh));
            drawn.positions.push_back(puppet.meshPositions(mesh));
        }
        m_drawn.push_back(std::move(drawn));
    }
    // With no model drawn, the previous picture would otherwise stay in the target.
    if (!cleared)
        gl::clearTransparent();
}

void LAppLive2DManager::DrawNothing()
{
    // An empty snapshot differs in size from any projections there are, which forces the next
    // frame.
    m_drawn.clear();
    m_secondsSinceDrawn = 0;
    gl::clearTransparent();
}

float LAppLive2DManager::LargestMoveSinceDrawn() const
{
    constexpr float kChanged = std::numeric_limits<float>::infinity();
    // Half of one 8-bit level, about 0.002.
    constexpr float kOpacityStep = 0.5f / 255.0f;
    const LAppDelegate* delegate = LAppDelegate::GetInstance();
    if (m_drawn.size() != m_projections.size() || m_drawnWidth != delegate->GetWindowWidth()
        || m_drawnHeight != delegate->GetWindowHeight())
        return kChanged;
    float largest = 0;
    for (std::size_t i = 0; i < m_drawn.size(); ++i) {
        const DrawnModel& drawn = m_drawn[i];
        const auto& [model, projection] = m_projections[i];
        // The matrices are compared exactly, so the slightest shift of the view counts as a
        // change.
        if (drawn.model != model
            || !std::equal(projection.array(), projection.array() + 16, drawn.projection.array())
            || !model->HasModel())
            return kChanged;
        const puppet::Puppet& puppet = *model->model();
        // Opacities and positions are pushed in pairs, so this count covers the indexing of both
        // lists below.
        if (drawn.order != puppet.drawOrder()
            || drawn.positions.size() != std::size_t(puppet.meshCount()))
            return kChanged;
        // The projection only scales and moves: a step in model units is this many pixels.
        const float* m = projection.array();
        // Clip space is 2 units wide, hence the half: with m[0] at 0.5 and a width of 800, a unit
        // is 200 pixels and a step of 0.01 is 2 pixels.
        const float pixelsX = std::abs(m[0]) * float(m_drawnWidth) / 2;
        const float pixelsY = std::abs(m[5]) * float(m_drawnHeight) / 2;
        for (int mesh = 0; mesh < puppet.meshCount(); ++mesh) {
            // A step of opacity that no 8-bit channel shows is no change.
            if (std::abs(drawn.opacities[std::size_t(mesh)] - puppet.meshOpacity(mesh))
                >= kOpacityStep)
                return kChanged;
            const std::vector<float>& now = puppet.meshPositions(mesh);
            const std::vector<float>& then = drawn.positions[std::size_t(mesh)];
            if (now.size() != then.size())
                return kChanged;
            // Positions are x, y pairs. The larger axis counts, not the diagonal: a move of 3 by 4
            // pixels gives 4.
            for (std::size_t v = 0; v + 1 < now.size(); v += 2) {
                largest = std::max({largest, std::abs(now[v] - then[v]) * pixelsX,
                                    std::abs(now[v + 1] - then[v + 1]) * pixelsY});
            }
        }
    }
    return largest;
}

LAppLive2DManager::ClipBox LAppLive2DManager::DrawnClipBox() const
{
    // Starts inverted, with left 1 and right -1, which isEmpty reports as empty until a vertex
    // widens it.
    ClipBox box;
    for (const DrawnModel& drawn : m_drawn) {
        const float* m = drawn.projection.array();
        for (const std::vector<float>& positions : drawn.positions) {
            for (std::size_t v = 0; v + 1 < positions.size(); v += 2) {
                const float x = positions[v], y = positions[v + 1];
                const float w = m[3] * x + m[7] * y + m[15];
                // Written as a negation so that a NaN also ends in the whole of clip space.
                if (!(w > 0)) // behind the eye: not bounded in the plane
                    return {-1, -1, 1, 1};
                const float clipX = (m[0] * x + m[4] * y + m[12]) / w;
                const float clipY = (m[1] * x + m[5] * y + m[13]) / w;
                box.left = std::min(box.left, clipX);
                box.right = std::max(box.right, clipX);
                box.bottom = std::min(box.bottom, clipY);
                box.top = std::max(box.top, clipY);
            }
        }
    }
    // Cuts the box to the visible area: vertices from -1.4 to 0.3 give -1 to 0.3.
    if (!box.isEmpty()) {
        box.left = std::max(box.left, -1.0f);
        box.bottom = std::max(box.bottom, -1.0f);
        box.right = std::min(box.right, 1.0f);
        box.top = std::min(box.top, 1.0f);
    }
    return box;
}

bool LAppLive2DManager::FrameWanted(float stillPixels, float idleMotionSeconds) const
{
    const float moved = LargestMoveSinceDrawn();
    if (moved < stillPixels)
        return false;
    // With an idle limit of 0.1 seconds, a vertex move of 2 pixels after 0.04 seconds waits while
    // only the idle motion plays. An infinite move skips the wait.
    return std::isinf(moved) || !OnlyIdleMotionPlays() || m_secondsSinceDrawn >= idleMotionSeconds;
}

bool LAppLive2DManager::FaceChangedSinceDrawn(float eyeStep, float mouthStep) const
{
    if (m_drawn.size() != m_projections.size())
        return true;
    for (std::size_t i = 0; i < m_drawn.size(); ++i) {
        const LAppModel* model = m_drawn[i].model;
        if (model != m_projections[i].model)
            return true;
        // Compares the values of the latest update with those of the last draw; the eyes' values
        // come first in both.
        if (FaceValuesDiffer(model->FaceValues(), m_drawn[i].face, model->EyeValueCount(), eyeStep,
                             mouthStep))
            return true;
    }
    return false;
}

bool LAppLive2DManager::FaceValuesDiffer(std::span<const float> now, std::span<const float> then,
                                         std::size_t eyes, float eyeStep, float mouthStep)
{
    if (now.size() != then.size())
        return true;
    // With 2 eye values out of 4, entries 0 and 1 are held to eyeStep and entries 2 and 3 to
    // mouthStep.
    for (std::size_t v = 0; v < now.size(); ++v)
        if (std::abs(now[v] - then[v]) >= (v < eyes ? eyeStep : mouthStep))
            return true;
    return false;
}

bool LAppLive2DManager::OnlyIdleMotionPlays() const
{
    // The hair swings on for a while after the face stops turning, which is no idle motion.
    constexpr float kSwingSeconds = 1.0f;
    // Only the rest time of the drag target is asked, not which motion runs. With no models the
    // answer is true.
    return std::all_of(m_models.begin(), m_models.end(), [](const LAppModel* model) {
        return model->dragTarget().secondsAtRest() >= kSwingSeconds;
    });
}

}
