#pragma once

#include "pet/model/PuppetId.h"

#include <QJsonObject>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace lumiaro::puppet {

/// A model's settings file in the model3.json layout: FileReferences (Moc, Textures, Physics,
/// Pose, UserData, Expressions, Motions by group), Groups (EyeBlink, LipSync), HitAreas, Layout.
/// Every file name is relative to the settings file's directory.
class ModelSetting {
public:
    ModelSetting(const char* bytes, std::size_t size);

    bool isValid() const { return !m_root.isEmpty(); }
    std::string modelFileName() const;
    int textureCount() const;
    std::string textureFileName(int index) const;
    std::string physicsFileName() const;
    std::string poseFileName() const;
    std::string userDataFileName() const;

    int expressionCount() const;
    std::string expressionName(int index) const;
    std::string expressionFileName(int index) const;

    int motionGroupCount() const;
    std::string motionGroupName(int index) const;
    int motionCount(const std::string& group) const;
    std::string motionFileName(const std::string& group, int index) const;
    /// Negative when the settings give none.
    float motionFadeInTime(const std::string& group, int index) const;
    float motionFadeOutTime(const std::string& group, int index) const;

    std::vector<PuppetId> eyeBlinkIds() const { return groupIds("EyeBlink"); }
    std::vector<PuppetId> lipSyncIds() const { return groupIds("LipSync"); }

    int hitAreaCount() const;
    PuppetId hitAreaId(int index) const;
    std::string hitAreaName(int index) const;

    /// The layout's values in the order of ModelMatrix::setupFromLayout, with a bit for each given.
    std::array<float, 10> layout(unsigned* present) const;

private:
    std::vector<PuppetId> groupIds(const char* name) const;
    QJsonObject files() const { return m_root["FileReferences"].toObject(); }
    QJsonObject motion(const std::string& group, int index) const;

    QJsonObject m_root;
};

}
