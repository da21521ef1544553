#pragma once

#include "pet/model/Matrix44.h"

#include <QString>
#include <QStringList>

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
    void OnUpdate();
    void OnDrag(float x, float y);
    void ReleaseAllModel();
    void SetPrebuiltModel(const QString& path, LAppModel* model);
    void SetModelOpacity(float opacity);

    /// The process-wide list of settings files that ChangeScene indexes; it holds at most one.
    static void SetModelPath(const QString& path);
    static const QStringList& ModelPaths();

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
};

}
