#include "download/remote/DeliverySettings.h"
#include "download/remote/ResourcePrefetcher.h"
#include "download/remote/TidewireConfig.h"
#include "platform/Folders.h"
#include "sdk/pharox/PharoxClient.h"
#include "support/BetweenTests.h"

#include <QDir>

#include <filesystem>

namespace {

// Each case starts as a first run does: no analytics journal, no delivered resources or remote
// values, and the remote configuration and the prefetch not yet started.
const test::BetweenTests freshRun{[] {
    PharoxClient::ResetSDK();
    std::filesystem::remove_all(platform::localAppDataFolder() / "lumiaro" / "pharox");
    TidewireConfig::instance().resetForTests();
    ResourcePrefetcher::resetForTests();
    QDir(deliveryFolder({})).removeRecursively();
}};

}
