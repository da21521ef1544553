#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// An output of the sound system: `id` names it to the system (and to Qt's device list), and
/// `description` to a person.
struct AudioEndpoint {
    std::string id;
    std::string description;

    friend bool operator==(const AudioEndpoint&, const AudioEndpoint&) = default;
};

/// The outputs that can play now, in the system's order. Empty, with `error` set when given, when
/// the sound system cannot be asked. Blocks while it answers.
std::vector<AudioEndpoint> activeAudioOutputs(std::string* error = nullptr);

/// The first active output whose description contains `keyword` (case-sensitive); empty when
/// there is none.
std::string findAudioOutput(const std::string& keyword, std::string* error = nullptr);

/// Tells of every change of the default output for as long as it lives.
class DefaultOutputWatch {
public:
    /// Runs on a thread of the watch, with the new default output's id.
    using Changed = std::function<void(const std::string& id)>;

    /// Empty, with `error` set when given, when the sound system cannot be watched.
    static std::unique_ptr<DefaultOutputWatch> start(Changed changed, std::string* error = nullptr);

    DefaultOutputWatch(const DefaultOutputWatch&) = delete;
    DefaultOutputWatch& operator=(const DefaultOutputWatch&) = delete;
    /// Returns once `changed` runs no more. Not from inside `changed`.
    ~DefaultOutputWatch();

    struct Impl;

private:
    explicit DefaultOutputWatch(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

}
