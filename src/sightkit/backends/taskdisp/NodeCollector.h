#pragma once

#include "sightkit/backends/taskdisp/PlanNode.h"

#include <cstddef>
#include <string>
#include <vector>

namespace grsdk::taskdisp {

/// The bookkeeping of one plan in node form: which nodes run next, and what they gave.
class NodeCollector {
public:
    /// Borrows the plan's "nodes" array, whose object elements are the nodes.
    explicit NodeCollector(const Json& nodes);

    /// Admits the ready nodes, skipping those whose condition fails. False when none is ready.
    bool startWave();

    /// The nodes admitted last, in plan order; possibly none.
    std::vector<const Json*> wave() const;

    /// Takes one normalised result for each node of `wave()`, and settles their races.
    void finishWave(std::vector<Json> results);

    /// The nodes that ran, wave by wave, and then the skipped ones.
    Json takeEntries();

private:
    struct Node {
        const Json* json;
        std::string id;
        bool skipped = false;
    };

    std::vector<Node> m_nodes;
    std::vector<const Node*> m_wave;
    NodeIds m_done;
    NodeIds m_skipped;
    ResultsById m_results;
    Json m_entries = Json::array();
};

}
