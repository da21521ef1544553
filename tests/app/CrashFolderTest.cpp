#include "app/device/DeferredStart.h"
#include "support/server/Paths.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {

namespace fs = std::filesystem;

/// Sets the temporary and runtime folders the system names for the life of the object.
class SystemFolders {
public:
    SystemFolders(const fs::path& temporary, const char* runtime)
    {
        for (auto& [name, saved] : m_saved)
            saved = qgetenv(name);
        qputenv("TMPDIR", QByteArray(temporary.c_str()));
        if (runtime)
            qputenv("XDG_RUNTIME_DIR", QByteArray(runtime));
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    SystemFolders(const SystemFolders&) = delete;
    SystemFolders& operator=(const SystemFolders&) = delete;
    ~SystemFolders()
    {
        for (const auto& [name, saved] : m_saved) {
            if (saved.isNull())
                qunsetenv(name);
            else
                qputenv(name, saved);
        }
    }

private:
    std::array<std::pair<const char*, QByteArray>, 2> m_saved{
        {{"TMPDIR", {}}, {"XDG_RUNTIME_DIR", {}}}};
};

}

TEST(CrashFolder, ReportsStayOutOfAFolderThatAnotherUserMadeInTheSharedTemporaryFolder)
{
    const fs::path shared = test::scratchFolder();
    // Made first, and open to everyone, as another user of the machine could.
    const fs::path planted = shared / "Corvane";
    fs::create_directory(planted);
    fs::permissions(planted, fs::perms::all);
    const fs::path runtime = test::scratchFolder();
    fs::permissions(runtime, fs::perms::owner_all);

    {
        const SystemFolders folders(shared, runtime.c_str());
        EXPECT_EQ(crashDatabaseFolder(), runtime / "Corvane");
    }
    {
        // A login without a runtime folder gets the private one made under the temporary folder.
        const SystemFolders folders(shared, nullptr);
        const fs::path folder = crashDatabaseFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_NE(folder, planted);
        EXPECT_EQ(fs::status(folder.parent_path()).permissions(), fs::perms::owner_all);
    }
}
