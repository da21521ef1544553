#include "Fixtures.h"

#include "TestPaths.h"
#include "sightkit/bundle/GrsdContainer.h"
#include "sightkit/log/Log.h"
#include "sightkit/py/Interpreter.h"
#include "sightkit/py/PyObjects.h"
#include "sightkit/util/ErrorOutput.h"

#include <cstdlib>
#include <random>

namespace grsdk::fixtures {
namespace {

std::string number(std::size_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> 8 * i);
    return bytes;
}

std::string zeros(std::size_t count)
{
    return std::string(count, '\0');
}

}

std::filesystem::path pythonSources()
{
    return test::sourceFolder() / "src/sightkit/python";
}

std::string packedBundle(const std::string& name)
{
    return test::buildFolder() / "tests/sightkit/bundles" / name;
}

std::string packedKey()
{
    return test::readFile(packedBundle("source/key.txt")).value();
}

BundlePair openPackedBundles()
{
    SecureBytes key;
    BundlePair bundles;
    std::string error;
    EXPECT_TRUE(parseAesKeyHex(packedKey(), &key, &error)
                && openBundlePair(packedBundle("source/common.gcm"), packedBundle("source/cs2.gcm"),
                                  key, &bundles, &error))
        << error;
    return bundles;
}

SecureBytes secure(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& comment)
{
    std::string body;
    std::string directory;
    for (const auto& [name, data] : entries) {
        const std::string sizes =
            number(data.size(), 4) + number(data.size(), 4) + number(name.size(), 2);
        directory += "PK\x01\x02" + zeros(16) + sizes + zeros(12) + number(body.size(), 4) + name;
        body += "PK\x03\x04" + zeros(14) + sizes + zeros(2) + name + data;
    }
    return body + directory + "PK\x05\x06" + zeros(6) + number(entries.size(), 2)
           + number(directory.size(), 4) + number(body.size(), 4) + number(comment.size(), 2)
           + comment;
}

void forEachMutation(const std::string& original, int count,
                     const std::function<void(const std::string&)>& use)
{
    std::mt19937 random(1);
    for (int i = 0; i < count; ++i) {
        std::string damaged = original;
        for (unsigned edits = 1 + random() % 3; edits > 0 && !damaged.empty(); --edits) {
            const std::size_t at = random() % damaged.size();
            const unsigned kind = random() % 8;
            if (kind == 0)
                damaged.resize(at);
            else if (kind == 1)
                damaged.erase(at, 1 + random() % 8);
            else if (kind == 2)
                damaged.replace(at, 4, "\xFF\xFF\xFF\xFF");
            else if (kind == 3)
                damaged[at] = original[random() % original.size()];
            else
                damaged[at] = static_cast<char>(damaged[at] ^ 1 << random() % 8);
        }
        if (damaged != original)
            use(std::string(damaged)); // A copy has no spare room that would hide an overrun.
    }
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value)
    : m_name(name)
{
    setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable()
{
    unsetenv(m_name);
}

LogLines::LogLines()
{
    setLogSink(
        [](int, const char* tag, const char* message, void* user) {
            auto& self = *static_cast<LogLines*>(user);
            const std::lock_guard lock(self.m_mutex);
            self.m_lines.push_back(std::string(tag) + ": " + message);
        },
        this);
}

LogLines::~LogLines()
{
    setLogSink(nullptr, nullptr);
}

std::vector<std::string> LogLines::all() const
{
    const std::lock_guard lock(m_mutex);
    return m_lines;
}

void PythonTest::SetUp()
{
    ASSERT_TRUE(startInterpreter({}, false, nullptr));
    python(R"(
import gc, sys
sys.path[:] = [path for path in sys.path if "sightkit" not in path]
sys.meta_path[:] = [finder for finder in sys.meta_path if not hasattr(finder, "files")]
for name in [name for name in sys.modules if name.startswith("adapter")]:
    del sys.modules[name]
answer = gc.collect()
)");
}

std::string PythonTest::python(const std::string& code)
{
    const GilLock gil;
    const PyRef names(PyDict_New());
    const PyRef done(PyRun_String(code.c_str(), Py_file_input, names.get(), names.get()));
    if (!done) {
        ADD_FAILURE() << pythonErrorText();
        return {};
    }
    const PyRef answer(PyObject_Str(PyDict_GetItemString(names.get(), "answer")));
    return PyUnicode_AsUTF8(answer.get());
}

ScriptedBackend::ScriptedBackend(Answer answer)
    : m_answer(std::move(answer))
{
}

bool ScriptedBackend::Detect(const std::string& request, std::string* reply, std::string* error)
{
    return call("detect", request, reply, error);
}

bool ScriptedBackend::RecogText(const std::string& request, std::string* reply, std::string* error)
{
    return call("text", request, reply, error);
}

bool ScriptedBackend::RecogHero(const std::string& request, std::string* reply, std::string* error)
{
    return call("hero", request, reply, error);
}

bool ScriptedBackend::RecogSkill(const std::string& request, std::string* reply, std::string* error)
{
    return call("skill", request, reply, error);
}

bool ScriptedBackend::RecogHeroBatch(const std::string& batch, std::string* reply,
                                     std::string* error)
{
    return call("heroes", batch, reply, error);
}

bool ScriptedBackend::BindBgraFrame(const std::uint8_t* bgra, int, int, std::size_t, std::string*)
{
    frame = bgra;
    return true;
}

bool ScriptedBackend::LoadModelBlobs(const BundleFileMap&, const BundleFileMap&,
                                     const InferBackendConfig&, std::string*)
{
    return true;
}

bool ScriptedBackend::call(const std::string& operation, const std::string& request,
                           std::string* reply, std::string* error)
{
    const Json parsed = parseJsonOrNull(request);
    {
        const std::lock_guard lock(m_mutex);
        requests[operation].push_back(parsed);
    }
    const Json answer = m_answer(operation, parsed);
    if (answer.is_null())
        return fail(error, operation + " refused");
    *reply = toJsonText(answer);
    return true;
}

}
