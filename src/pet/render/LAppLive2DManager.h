#pragma once

#include "pet/model/Matrix44.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace lumiaro {

class LAppModel;

/// The models on show (the program keeps one), the switch to another, the adoption of a model
/// that a worker prepared, and each frame's projection, update and draw.
class LAppLive2DManager {
public:
    static LAppLive2DManager* GetInstance();
    /// Whether the manager exists, without making it.
    static LAppLive2DManager* Existing();
    static void ReleaseInstance();

    void ChangeScene(int index);
    /// Updates every model for this frame and draws it.
    void OnUpdate();
    /// The two halves of OnUpdate: every model updated for this frame, then drawn as updated
    /// into the bound target, which is cleared to transparent first.
    void UpdateModels();
    void DrawModels();
    /// Clears the bound target to transparent and draws no model, for a frame whose update
    /// failed: the next frame is drawn whether or not the models moved.
    void DrawNothing();
    /// How far any vertex of the models as last updated lies from where it was last drawn, in
    /// pixels of the window; infinity when anything else about them changed (a mesh's opacity,
    /// the draw order, the projection, the models) or nothing was drawn yet.
    float LargestMoveSinceDrawn() const;
    /// Whether a frame drawn now shows what the last one drawn does not: a vertex moved by
    /// `stillPixels` or more, or anything else changed. While nothing but the idle motion plays,
    /// one comes at most every `idleMotionSeconds` of the models' clock, however it moved.
    bool FrameWanted(float stillPixels, float idleMotionSeconds) const;
    /// A rectangle of clip space (−1 to 1 on both axes, y upwards) that holds every vertex of
    /// the last draw, so that nothing it drew lies outside it; empty when it drew no model.
    struct ClipBox {
        float left = 1;
        float bottom = 1;
        float right = -1;
        float top = -1;
        bool isEmpty() const { return left > right || bottom > top; }
    };
    ClipBox DrawnClipBox() const;
    /// Whether a parameter of the eyes moved by `eyeStep` or more since the last draw, or one of
    /// the mouth by `mouthStep`, or nothing comparable was drawn.
    bool FaceChangedSinceDrawn(float eyeStep, float mouthStep) const;
    /// Whether the face values `now` differ from `then` by a step: the first `eyes` of them (the
    /// eyes') by `eyeStep` or more, the rest (the mouth's) by `mouthStep`; values of another
    /// count always do.
    static bool FaceValuesDiffer(std::span<const float> now, std::span<const float> then,
                                 std::size_t eyes, float eyeStep, float mouthStep);
    /// Whether the models play nothing but their idle motion: the face has stood still on its
    /// target for a second, long enough for the hair to stop swinging from the turn.
    bool OnlyIdleMotionPlays() const;
    void OnDrag(float x, float y);
    void ReleaseAllModel();
    void SetPrebuiltModel(const QString& path, LAppModel* model);
    void SetModelOpacity(float opacity);

    /// The process-wide list of settings files that ChangeScene indexes; it holds at most one.
    static void SetModelPath(const QString& path);
    static const QStringList& ModelPaths();
    /// Empties that list: a widget set up afterwards loads no model until it is given one.
    static void ForgetModelPaths();

    puppet::Matrix44* GetViewMatrix() { return &m_viewMatrix; }
    int GetModelCount() const { return int(m_models.size()); }
    LAppModel* GetModel(int index) const;
    /// Whether the first model has its model file loaded.
    bool HasLoadedModel() const;
    int GetSceneIndex() const { return m_sceneIndex; }
    const QString& GetPrebuiltPath() const { return m_prebuiltPath; }
    LAppModel* GetPrebuiltModel() const { return m_prebuilt; }
    float GetModelOpacity() const { return m_modelOpacity; }

private:
    LAppLive2DManager() = default;
    ~LAppLive2DManager();

    puppet::Matrix44 m_viewMatrix;
    std::vector<LAppModel*> m_models;
    int m_sceneIndex = 0;
    QString m_prebuiltPath;
    LAppModel* m_prebuilt = nullptr;
    float m_modelOpacity = 1.0f;

    struct UpdatedModel {
        LAppModel* model;
        puppet::Matrix44 projection;
    };
    std::vector<UpdatedModel> m_projections;
    /// What the last draw showed of each model.
    struct DrawnModel {
        LAppModel* model;
        puppet::Matrix44 projection;
        std::vector<int> order;
        std::vector<float> opacities;
        std::vector<std::vector<float>> positions;
        std::vector<float> face;
    };
    std::vector<DrawnModel> m_drawn;
    /// The models' time since the last draw.
    float m_secondsSinceDrawn = 0;
    int m_drawnWidth = 0;
    int m_drawnHeight = 0;
};

}
