#pragma once

#include <string>

inline constexpr const char* kAppVersion = "0.1.8";
inline constexpr const char* kBuildNumber = "513";
inline constexpr const char* kBundleId = "com.corvane.vel.lumiaro";

/// The version and the build number, joined by a point.
inline std::string appVersionString()
{
    return std::string(kAppVersion) + '.' + kBuildNumber;
}
