/*
 * Loads the pieces of a model into the members that a subclass drives, and tests points against
 * mesh bounds. Each loader replaces its piece with whatever the parser returns, null included, so
 * users of a piece have to check for it.
 */
#include "pet/model/UserModel.h"

#include <algorithm>
#include <limits>

namespace lumiaro::puppet {

UserModel::UserModel() = default;

UserModel::~UserModel() = default;

void UserModel::loadModel(const std::uint8_t* bytes, std::size_t size)
{
    // On failure the model is null, `m_loadError` holds the reason and the matrix is not touched.
    m_model = Puppet::load(std::span(bytes, size), &m_loadError);
    if (!m_model)
        return;
    m_model->saveParameters();
    m_modelMatrix =
        std::make_unique<ModelMatrix>(m_model->canvasWidthUnits(), m_model->canvasHeightUnits());
}

Motion* UserModel::loadMotion(const char* bytes, std::size_t size, const char*)
{
    std::unique_ptr<Motion> motion = Motion::create(bytes, size);
    // The handler captures `this`, so the motion must not fire events after this object is gone.
    if (motion)
        motion->setEventHandler([this](const std::string& value) { motionEventFired(value); });
    return motion.release();
}

Expression* UserModel::loadExpression(const char* bytes, std::size_t size, const char*)
{
    return Expression::create(bytes, size).release();
}

void UserModel::loadPhysics(const char* bytes, std::size_t size)
{
    m_physics = Physics::create(bytes, size);
}

void UserModel::loadPose(const char* bytes, std::size_t size)
{
    m_pose = Pose::create(bytes, size);
}

void UserModel::loadUserData(const char* bytes, std::size_t size)
{
    m_userData = UserData::create(bytes, size);
}

// Tests the bounding box of the positions from the last `update`, edges included, not the
// triangles themselves.
bool UserModel::isHit(PuppetId meshId, float x, float y) const
{
    if (!m_model || !m_modelMatrix)
        return false;
    const int mesh = m_model->meshIndex(meshId);
    if (mesh < 0)
        return false;
    const std::vector<float>& p = m_model->meshPositions(mesh);
    if (p.empty())
        return false;
    // The bounds start inverted, so the first vertex replaces all four.
    float left = std::numeric_limits<float>::max(), right = -left, bottom = left, top = -left;
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
        left = std::min(left, p[i]);
        right = std::max(right, p[i]);
        bottom = std::min(bottom, p[i + 1]);
        top = std::max(top, p[i + 1]);
    }
    // Mesh positions are in model units, so the point is taken back through the matrix instead of
    // transforming every vertex.
    const float mx = m_modelMatrix->invertTransformX(x);
    const float my = m_modelMatrix->invertTransformY(y);
    return left <= mx && mx <= right && bottom <= my && my <= top;
}

}
