/*
 * Has a second process dump a store and turns the hex text it prints back into key and value
 * pairs.
 */
#include "StoreTestSupport.h"

#include <sstream>

namespace kvtest {

namespace {

// Each two digits make one byte, so "6b31" becomes "k1"; an odd last digit is ignored.
std::string unhex(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

}

std::vector<std::pair<std::string, std::string>> dumpInPeer(const std::filesystem::path& root,
                                                            const std::string& id,
                                                            const std::string& mode,
                                                            std::string* errors)
{
    Peer peer(root, id, mode, "dump");
    std::istringstream lines(peer.readAll());
    if (errors)
        *errors = peer.readErrors();
    peer.wait();
    std::vector<std::pair<std::string, std::string>> items;
    std::string key, value;
    while (lines >> key && key != "end") {
        lines >> value;
        // Other values carry one leading character, dropped before decoding, so even an empty
        // string has a token for >> to read.
        items.emplace_back(unhex(key), value == "-" ? "-" : unhex(value.substr(1)));
    }
    return items;
}

}
