#include "FatalSignals.h"
#include "TestFolders.h"
#include "platform/Processes.h"
#include "platform/desktop/GraphicsSharing.h"
#include "support/BuildFolders.h"

#include <QApplication>
#include <QEvent>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

/// A check of Qt's test library (QVERIFY, QCOMPARE, QTRY_…) tells Google Test nothing: it ends
/// the case early, as passed. The first case in which one failed is named, and the program fails.
class QtChecks : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (failedIn.empty() && QTest::currentTestFailed()) {
            failedIn = std::string(test.test_suite_name()) + "." + test.name();
            std::fprintf(stderr, "%s: a check of Qt's test library failed\n", failedIn.c_str());
        }
    }

    std::string failedIn;
};

}

int main(int argc, char** argv)
{
    testing_support::reportFatalSignals();
    testing_support::usePrivateFolders();
    // The machine's other processes, a game or a second run of the tests among them, are not the
    // test's: it sees only those that it starts.
    platform::processes::seeOnlyOwnTree();
    // Outside the private desktop, widgets still work without a screen.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The program finds its plug-ins beside itself; a test program lies elsewhere in the build.
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    // The web view shares its contexts with the rest of the program, as in the program itself.
    platform::shareGraphicsContextsOnFirstUse();
    // Google Test owns its listeners.
    auto* qtChecks = new QtChecks;
    testing::UnitTest::GetInstance()->listeners().Append(qtChecks);
    int result = RUN_ALL_TESTS();
    if (!qtChecks->failedIn.empty())
        result = 1;
    // What a test left to delete later goes now, as the program's own event loop would have done,
    // before the application takes down the objects it owns (a browser's profile among them).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The web engine's profile, a child of the application, goes now that its pages are gone and
    // while the windowing system it draws with still stands; as a child it would go after it.
    for (QObject* child : app.children()) {
        if (child->inherits("QWebEngineProfile"))
            delete child;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The shared network manager, a child of the application too, ends its network thread now:
    // as a child it would go once the application is no more, and an event its thread handles
    // in that moment has no application to go through.
    for (QObject* child : app.children()) {
        if (child->inherits("QNetworkAccessManager"))
            delete child;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
