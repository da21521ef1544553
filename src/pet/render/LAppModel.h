#pragma once

#include "pet/model/ModelSetting.h"
#include "pet/model/UserModel.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lumiaro {

class GlPuppetRenderer;

/// One model of the pet: its settings file and everything it names, idle motions, breath, blink
/// and the turn towards the drag target. `LoadAssets` needs no GL and may run on a worker;
/// `FinalizeGL` makes the renderer and the textures with the context current.
class LAppModel : public puppet::UserModel {
public:
    LAppModel();
    ~LAppModel() override;

    void LoadAssets(const char* dir, const char* fileName);
    void FinalizeGL();
    std::vector<std::string> GetTexturePaths() const;
    void Update();
    /// The queue handle, or −1 when nothing started.
    int StartRandomMotion(int priority);
    int StartMotion(int index, int priority);
    void ApplyModelOpacity(float opacity);
    bool HitTest(const char* areaName, float x, float y) const;
    /// The values of the parameters that open and close the eyes and the mouth, as last updated:
    /// a blink or speech changes them quickly, however little the meshes move.
    std::vector<float> FaceValues() const;
    /// How many of the face values, the first ones, are the eyes'; the rest are the mouth's.
    std::size_t EyeValueCount() const { return model() ? m_eyeBlinkIds.size() : 0; }
    void motionEventFired(const std::string& value) override;

    GlPuppetRenderer* GetRenderer() const { return m_renderer.get(); }
    /// Whether the loaded model file is present: a model without it failed to load.
    bool HasModel() const { return model() != nullptr; }
    const puppet::ModelSetting* GetModelSetting() const { return m_setting.get(); }
    const std::map<std::string, puppet::Expression*>& GetExpressions() const
    {
        return m_expressions;
    }
    float GetDragX() const { return m_dragX; }
    float GetDragY() const { return m_dragY; }
    /// What the "Idle" group plays when several wait; the default is rand().
    void SetRandomForTesting(int (*random)()) { m_random = random; }

    static constexpr int kPriorityNone = 0;
    static constexpr int kPriorityIdle = 1;
    static constexpr int kPriorityNormal = 2;
    static constexpr int kPriorityForce = 3;

private:
    void SetupModel(std::unique_ptr<puppet::ModelSetting> setting);
    void PreloadMotionGroup(const std::string& group);
    void LoadExternalExpressions();
    void LoadExternalExpression(const std::string& name, const std::string& path);
    void SetupTextures();
    /// The settings' file `name` in the home directory, or empty when it would leave it.
    std::string HomePath(const std::string& name) const;
    void ReleaseMotions();
    void ReleaseExpressions();

    std::unique_ptr<puppet::ModelSetting> m_setting;
    std::string m_modelHomeDir;
    float m_userTime = 0;
    std::vector<puppet::PuppetId> m_eyeBlinkIds;
    std::vector<puppet::PuppetId> m_lipSyncIds;
    std::map<std::string, puppet::Motion*> m_motions;
    std::map<std::string, puppet::Expression*> m_expressions;
    std::set<std::string> m_unavailableMotions;
    puppet::PuppetId m_idParamAngleX;
    puppet::PuppetId m_idParamAngleY;
    puppet::PuppetId m_idParamAngleZ;
    puppet::PuppetId m_idParamBodyAngleX;
    puppet::PuppetId m_idParamEyeBallX;
    puppet::PuppetId m_idParamEyeBallY;
    float m_dragX = 0;
    float m_dragY = 0;
    std::unique_ptr<GlPuppetRenderer> m_renderer;
    int (*m_random)();
};

}
