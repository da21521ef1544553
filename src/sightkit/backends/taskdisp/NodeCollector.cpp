#include "sightkit/backends/taskdisp/NodeCollector.h"

#include "sightkit/backends/taskdisp/TaskResult.h"
#include "sightkit/util/Settings.h"

namespace grsdk::taskdisp {

NodeCollector::NodeCollector(const Json& nodes)
{
    for (const Json& node : nodes) {
        if (!node.is_object())
            continue;
        const std::string byPosition = 'n' + std::to_string(m_nodes.size());
        m_nodes.push_back({&node, firstNonEmpty({jsonGetString(node, "id"), byPosition})});
    }
}

bool NodeCollector::startWave()
{
    std::vector<Node*> ready;
    for (Node& node : m_nodes) {
        if (!m_done.contains(node.id) && dependsSatisfied(m_done, *node.json))
            ready.push_back(&node);
    }

    m_wave.clear();
    for (Node* node : ready) {
        node->skipped = !evalRunIf(jsonMember(*node->json, "run_if"), m_results, m_skipped);
        if (node->skipped) {
            m_skipped.insert(node->id);
            m_done.insert(node->id);
        } else {
            m_wave.push_back(node);
        }
    }
    return !ready.empty();
}

std::vector<const Json*> NodeCollector::wave() const
{
    std::vector<const Json*> nodes;
    for (const Node* node : m_wave)
        nodes.push_back(node->json);
    return nodes;
}

void NodeCollector::finishWave(std::vector<Json> results)
{
    std::set<std::string> racesWon;
    for (std::size_t i = 0; i < m_wave.size(); ++i) {
        const Node& node = *m_wave[i];
        Json entry = nodeEntry(*node.json, node.id, results[i]);
        const std::string race = raceGroupOf(*node.json);
        if (racesWon.contains(race))
            entry["raced_out"] = true;
        else if (!race.empty() && isMarkedHit(results[i]))
            racesWon.insert(race);

        m_entries.push_back(std::move(entry));
        m_results[node.id] = std::move(results[i]);
        m_done.insert(node.id);
    }
}

Json NodeCollector::takeEntries()
{
    for (const Node& node : m_nodes) {
        if (node.skipped)
            m_entries.push_back(skippedEntry(*node.json, node.id));
    }
    return std::move(m_entries);
}

}
