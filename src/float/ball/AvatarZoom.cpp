/*
 * Holds the two zooms and their shared upper limit, and writes wheel changes to the user's
 * configuration. `fitScreens` has to run before `restore`, which clamps the stored values with the
 * limit known at that moment.
 */
#include "float/ball/AvatarZoom.h"

#include "core/config/UserConfig.h"
#include "float/ball/BallGeometry.h"

#include <algorithm>
#include <cmath>

namespace lumiaro {
namespace {

constexpr double kWheelStep = 0.1;
constexpr double kWheelNotch = 120.0;
constexpr double kZoomEpsilon = 0.001;
constexpr int kZoomQuietMs = 800;

}

void AvatarZoom::fitScreens(const QList<int>& heights, double scale)
{
    max_ = ballgeometry::maxZoomFor(heights, scale);
    zoom_ = std::min(zoom_, max_);
}

void AvatarZoom::restore(const QString& agentId)
{
    const UserConfig::AvatarLayout layout = UserConfig::getAvatarLayout(agentId);
    zoom_ = ballgeometry::clampZoom(agentId.isEmpty() ? 1.0 : layout.zoom, max_);
    comic_ = ballgeometry::clampZoom(UserConfig::getAvatarZoomComic(agentId), max_);
}

bool AvatarZoom::wheel(int delta, bool comic)
{
    double& zoom = comic ? comic_ : zoom_;
    // One notch of 120 takes 1.0 to 1.1; a fine turn of 30 adds 0.025.
    double next = delta / kWheelNotch * kWheelStep + zoom;
    // The limit is 0 until the screens are measured, and `std::clamp` needs an upper bound that is
    // not below the lower one.
    next = std::clamp(next, ballgeometry::kMinZoom, std::max(max_, 0.4));
    // At a limit the clamp gives the old value back, so nothing is stored and the quiet time does
    // not start again.
    if (std::abs(next - zoom) < kZoomEpsilon)
        return false;
    zoom = next;
    if (!UserConfig::getCurrentAgentId().isEmpty()) {
        if (comic)
            UserConfig::setAvatarZoomComic(next);
        else
            UserConfig::setAvatarZoom(next);
    }
    turned_.restart();
    return true;
}

bool AvatarZoom::recentlyTurned() const
{
    return turned_.isValid() && turned_.elapsed() < kZoomQuietMs;
}

}
