#pragma once

#include "sdk/trovik/TrovikAgent.h"
#include "support/BuildFolders.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

/// The crash agent as the program starts it, filing its reports into `folder`.
inline bool startCrashAgent(const std::filesystem::path& folder)
{
    Trovik::TrovikAgent* agent = Trovik::loadTrovikAgent(test::buildFolder() / "bin");
    if (!agent)
        return false;
    const std::wstring reports = folder.wstring();
    Trovik::TrovikAgentConfig config;
    config.databaseFolder = reports.c_str();
    config.metricsFolder = reports.c_str();
    config.appId = L"a1b2c3d4e5";
    config.appKey = L"0f8c1a52-93d4-4b6e-a1f7-5c2e8d90b3a4";
    config.productName = L"Lumiaro";
    return agent->init(&config) == 0;
}

/// The texts of the error reports the agent has filed into `folder`; none when it filed nothing.
inline std::vector<std::string> errorReports(const std::filesystem::path& folder)
{
    std::vector<std::string> texts;
    if (!std::filesystem::exists(folder))
        return texts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("error-"))
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return texts;
}

}
