#pragma once

#include <QString>

#include <optional>

namespace lumiaro {

/// What reached the float window before its ball was built, handed to the ball as it is built:
/// the last float-page materials announced, whether a play launch is under way, and the character
/// whose pet to load from the cache. Each is taken once. Once the ball is built the backlog keeps
/// nothing more of what is offered: the ball follows the materials and the launch itself, and the
/// pet is loaded on it at once.
class FloatBallBacklog {
public:
    void setMaterials(const QString& materials) { m_materials = materials; }
    void setLaunching(bool launching) { m_launching = launching; }
    void setPrewarmAgent(const QString& agentId) { m_prewarmAgent = agentId; }

    /// Whether the ball is still to be built.
    bool ballPending() const { return m_ballPending; }
    /// The ball is being built: what was kept stays to be taken, and nothing more is kept.
    void markBallBuilt() { m_ballPending = false; }

    /// Kept while the ball is still to be built, let go after.
    void offerMaterials(const QString& materials);
    void offerLaunching(bool launching);
    /// Kept while the ball is still to be built; false after, when the pet is the caller's to
    /// load on the ball.
    bool offerPrewarmAgent(const QString& agentId);

    /// The last materials announced, if any.
    std::optional<QString> takeMaterials();
    /// Whether the last word was that a launch is under way.
    bool takeLaunching();
    /// The character to warm up; none for no character.
    std::optional<QString> takePrewarmAgent();

private:
    bool m_ballPending = true;
    std::optional<QString> m_materials;
    bool m_launching = false;
    QString m_prewarmAgent;
};

}
