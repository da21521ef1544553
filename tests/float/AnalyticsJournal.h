#pragma once

#include "platform/Folders.h"
#include "sdk/pharox/PharoxClient.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace float_tests {

/// The analytics events handed to the kit since the journal began, read back from its file.
class AnalyticsJournal {
public:
    struct Event {
        std::string code;
        nlohmann::json params;

        std::string param(const char* key) const { return params.value(key, std::string()); }
    };

    AnalyticsJournal()
    {
        PharoxClient::ResetSDK();
        std::filesystem::remove_all(platform::localAppDataFolder() / "lumiaro" / "pharox");
        PharoxClient::InitSDK({"QZ7TRM3HAPLE9V8D", 1, "", true, 10000, 1000, "", true});
    }
    ~AnalyticsJournal() { PharoxClient::ResetSDK(); }

    /// Ends the journal and reads it; call once.
    std::vector<Event> events()
    {
        const std::string path = PharoxClient::JournalPath();
        PharoxClient::UninitSDK();
        std::vector<Event> found;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json event = nlohmann::json::parse(line);
            found.push_back({event["event_code"], event["params"]});
        }
        return found;
    }
};

}
