#include "sightkit/backends/taskdisp/Wave.h"

#include "sightkit/backends/taskdisp/InflightLimiter.h"
#include "sightkit/backends/taskdisp/Parallel.h"
#include "sightkit/backends/taskdisp/PlanNode.h"
#include "sightkit/backends/taskdisp/TaskCalls.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/StageTimer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace grsdk::taskdisp {
namespace {

struct Group {
    std::string key;
    std::vector<const Json*> nodes;
    /// Where each node stands in the wave.
    std::vector<std::size_t> places;
    std::vector<Json> results;
    double ms = 0;
    bool batched = false;
};

struct WaveCalls {
    IInferenceBackend& backend;
    const Json& context;
    InflightLimiter limiter{InflightLimiter::configuredCap()};
};

std::vector<Group> groupNodes(std::span<const Json* const> nodes, const std::string& gameId)
{
    std::vector<Group> groups;
    for (std::size_t place = 0; place < nodes.size(); ++place) {
        const std::string key = groupKeyOf(*nodes[place], gameId);
        const auto known = std::ranges::find(groups, key, &Group::key);
        Group& group = known == groups.end() ? groups.emplace_back() : *known;
        group.key = key;
        group.nodes.push_back(nodes[place]);
        group.places.push_back(place);
    }
    return groups;
}

bool runGroupAsBatch(WaveCalls& calls, Group& group)
{
    const std::lock_guard slot(calls.limiter);
    auto results = runBatch(calls.backend, group.nodes, calls.context);
    if (results)
        group.results = std::move(*results);
    return results.has_value();
}

void runGroupSingly(WaveCalls& calls, Group& group)
{
    group.results.resize(group.nodes.size());
    const auto threads = static_cast<std::size_t>(calls.limiter.cap());
    runInParallel(group.nodes.size(), threads, [&](std::size_t member) {
        const std::lock_guard slot(calls.limiter);
        group.results[member] = runTask(calls.backend, *group.nodes[member], calls.context);
    });
}

void runGroup(WaveCalls& calls, Group& group)
{
    const Stopwatch clock;
    group.batched = canBatch(group.nodes) && runGroupAsBatch(calls, group);
    if (!group.batched)
        runGroupSingly(calls, group);
    group.ms = clock.elapsedMs();
}

std::string describeWave(const std::vector<Group>& groups, double wallMs, int cap)
{
    double longest = 0;
    double sum = 0;
    std::string details;
    for (const Group& group : groups) {
        longest = std::max(longest, group.ms);
        sum += group.ms;
        details += fmt::format(" | {} n={} batch={:d} ms={}", opOf(*group.nodes.front()),
                               group.nodes.size(), group.batched, std::lround(group.ms));
    }
    return fmt::format("[wave] wall={}ms cap={} groups={} max={}ms sum={}ms{}", std::lround(wallMs),
                       cap, groups.size(), std::lround(longest), std::lround(sum), details);
}

}

std::vector<Json> runWave(IInferenceBackend& backend, std::span<const Json* const> nodes,
                          const Json& context)
{
    WaveCalls calls{backend, context};
    std::vector<Group> groups = groupNodes(nodes, jsonGetString(context, "game_id"));
    const Stopwatch clock;
    runInParallel(groups.size(), groups.size(), [&](std::size_t i) { runGroup(calls, groups[i]); });
    GRSDK_LOG(Info, "dispatch", "%s",
              describeWave(groups, clock.elapsedMs(), calls.limiter.cap()).c_str());

    std::vector<Json> results(nodes.size());
    for (Group& group : groups) {
        for (std::size_t member = 0; member < group.places.size(); ++member)
            results[group.places[member]] = std::move(group.results[member]);
    }
    return results;
}

}
