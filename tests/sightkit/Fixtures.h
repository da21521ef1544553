#pragma once

#include "sightkit/backends/StubInferBackend.h"
#include "sightkit/bundle/BundlePair.h"
#include "sightkit/util/JsonText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace grsdk::fixtures {

/// The folder with the adapter package and the games' rules.
std::filesystem::path pythonSources();

/// A packed bundle of cs2 1.2, such as "source/common.gcm" or "compiled/cs2.gcm", and their key.
std::string packedBundle(const std::string& name);
std::string packedKey();
BundlePair openPackedBundles();

SecureBytes secure(std::string_view text);

/// A ZIP archive of stored entries.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& comment = {});

/// Calls `use` with `count` damaged copies of `original`; the same ones in every run.
void forEachMutation(const std::string& original, int count,
                     const std::function<void(const std::string&)>& use);

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();

private:
    const char* m_name;
};

/// Collects the library's log lines, as "tag: message".
class LogLines {
public:
    LogLines();
    ~LogLines();

    std::vector<std::string> all() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

/// Starts each test with an interpreter that has never seen an adapter.
class PythonTest : public testing::Test {
protected:
    void SetUp() override;

    /// Runs `code` and answers str() of the variable `answer` that it sets.
    static std::string python(const std::string& code);

    LogLines m_log;
};

/// Answers through `answer` and records what it was asked. A null answer is a failed call.
class ScriptedBackend : public StubInferBackend {
public:
    using Answer = std::function<Json(const std::string& operation, const Json& request)>;

    explicit ScriptedBackend(Answer answer);

    bool Detect(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogText(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogHero(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogSkill(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogHeroBatch(const std::string& batch, std::string* reply, std::string* error) override;
    bool BindBgraFrame(const std::uint8_t* bgra, int, int, std::size_t, std::string*) override;
    void UnbindBgraFrame() override { frame = nullptr; }
    bool LoadModelBlobs(const BundleFileMap&, const BundleFileMap&, const InferBackendConfig&,
                        std::string*) override;

    /// By operation; read it when no call is running.
    std::map<std::string, std::vector<Json>> requests;
    const std::uint8_t* frame = nullptr;

private:
    bool call(const std::string& operation, const std::string& request, std::string* reply,
              std::string* error);

    Answer m_answer;
    std::mutex m_mutex;
};

}
