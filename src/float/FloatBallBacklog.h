#pragma once

#include <QString>

#include <optional>

namespace lumiaro {

/// What reached the float window before its ball was built, handed to the ball as it is built:
/// the last float-page materials announced, whether a play launch is under way, and the character
/// whose pet to load from the cache. Each is taken once.
class FloatBallBacklog {
public:
    void setMaterials(const QString& materials) { m_materials = materials; }
    void setLaunching(bool launching) { m_launching = launching; }
    void setPrewarmAgent(const QString& agentId) { m_prewarmAgent = agentId; }

    /// The last materials announced, if any.
    std::optional<QString> takeMaterials();
    /// Whether the last word was that a launch is under way.
    bool takeLaunching();
    /// The character to warm up; none for no character.
    std::optional<QString> takePrewarmAgent();

private:
    std::optional<QString> m_materials;
    bool m_launching = false;
    QString m_prewarmAgent;
};

}
