#pragma once

#include "pet/model/Breath.h"
#include "pet/model/DragTarget.h"
#include "pet/model/EyeBlink.h"
#include "pet/model/Matrix44.h"
#include "pet/model/Motion.h"
#include "pet/model/MotionManager.h"
#include "pet/model/Physics.h"
#include "pet/model/Puppet.h"

#include <cstddef>
#include <memory>
#include <string>

namespace lumiaro::puppet {

/// What a shown model is made of besides its files' choice: the loaded puppet and its placement,
/// the motion and expression players, blink, breath, pose, physics, user data and the drag
/// target. A subclass decides what is loaded and drives `update` itself.
class UserModel {
public:
    UserModel();
    virtual ~UserModel();
    UserModel(const UserModel&) = delete;
    UserModel& operator=(const UserModel&) = delete;

    Puppet* model() const { return m_model.get(); }
    ModelMatrix* modelMatrix() const { return m_modelMatrix.get(); }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    bool isInitialized() const { return m_initialized; }
    bool isUpdating() const { return m_updating; }
    void setDragging(float x, float y) { m_drag.set(x, y); }
    const DragTarget& dragTarget() const { return m_drag; }
    MotionManager& motionManager() { return m_motionManager; }

    /// Whether (x, y), in the coordinates the model matrix maps from, lies within the bounds of
    /// the mesh `meshId`.
    bool isHit(PuppetId meshId, float x, float y) const;

    /// Called with an event's value when a playing motion passes it.
    virtual void motionEventFired(const std::string& value) = 0;

protected:
    void loadModel(const std::uint8_t* bytes, std::size_t size);
    /// Null when the bytes are not a motion; the caller owns the result.
    Motion* loadMotion(const char* bytes, std::size_t size, const char* name);
    Expression* loadExpression(const char* bytes, std::size_t size, const char* name);
    void loadPhysics(const char* bytes, std::size_t size);
    void loadPose(const char* bytes, std::size_t size);
    void loadUserData(const char* bytes, std::size_t size);

    std::unique_ptr<Puppet> m_model;
    std::unique_ptr<ModelMatrix> m_modelMatrix;
    MotionManager m_motionManager;
    MotionManager m_expressionManager;
    std::unique_ptr<EyeBlink> m_eyeBlink;
    std::unique_ptr<Breath> m_breath;
    std::unique_ptr<Pose> m_pose;
    std::unique_ptr<Physics> m_physics;
    std::unique_ptr<UserData> m_userData;
    DragTarget m_drag;
    float m_opacity = 1;
    bool m_initialized = false;
    bool m_updating = false;
    bool m_debugMode = false;
    std::string m_loadError;
};

}
