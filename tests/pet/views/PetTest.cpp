/*
 * Runs the pet widget through its whole model life: sizing, download from a local file host,
 * installation into the cache, reuse on a later start, and failure. The model host zips a
 * generated character, serves it and counts the requests, which is how the tests tell a cached
 * model from a downloaded one. Each load starts with handleMaterialsChange and ends with
 * modelSettled, whose argument tells success from failure. The closing test checks on small
 * hand-painted images which tiles of a frame count as opaque.
 */
#include "TestZip.h"
#include "pet/bundle/Live2DCache.h"
#include "pet/views/Live2DWidget.h"
#include "pet/views/Live2dLoadingView.h"
#include "pet/views/PetInputShape.h"
#include "pet/views/VyrLive2DPet.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::Live2DRequestTracker;
using lumiaro::VyrLive2DPet;
using test::waitUntil;

// A file that cannot be opened yields an empty array, the same as an empty file, so callers get no
// separate error.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The generated character's files as zip entries, with `extra` entries after them.
std::vector<ZipEntry> characterEntries(std::vector<ZipEntry> extra = {})
{
    std::vector<ZipEntry> entries;
    const QDir root(QStringLiteral(PET_CHARACTER_DIR));
    QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Names are stored relative to the character's root, which puts pet.model3.json at the top
        // of the zip, where the ready marker is later expected to name it. Files starting with a
        // dot are left out.
        if (!QFileInfo(path).fileName().startsWith('.'))
            entries.push_back({root.relativeFilePath(path).toUtf8(), contentsOf(path)});
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

/// Model zips on the local file host, trusted the way the program trusts its authority.
struct ModelHost {
    test::LocalServer server;
    QTemporaryDir folder;

    // The default TLS configuration belongs to the whole process and applies to requests made
    // afterwards, so the host has to exist before a pet starts a download. The certificate is
    // added to the existing list and stays there after the host is gone.
    ModelHost()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(contentsOf(server.caFile())));
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    // Writes the zip into the temporary folder, registers it with the server under the same name
    // and returns the address to load it from. The folder is a member, so the source file lasts as
    // long as the host does.
    QString host(const QString& name, const std::vector<ZipEntry>& entries)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(writeZip(path, entries));
        return server.control("host_file", {{"name", name}, {"source", path}})["url"].toString();
    }
    // The count covers this host's own server, so it starts from zero in each test that creates a
    // host.
    int requests(const QString& name) { return int(server.record("/files/" + name).size()); }
};

/// The pet in a window of its own, as the floating ball holds it.
struct PetFixture {
    PetFixture()
    {
        window.resize(270, 540);
        pet = new VyrLive2DPet(&window);
        pet->setGeometry(pet->fittedPetRect());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    VyrLive2DPet* pet = nullptr;
};

TEST(PetGeometry, TheModelKeepsItsUprightHalfAndIsCentred)
{
    // The expected sizes keep a width to height ratio of 1 to 2. Scale and zoom multiply: 0.5 *
    // 1.5 = 0.75 turns 270 by 540 into 202.5 by 405, rounded to 203. A parent of 200 by 300 limits
    // the height, giving 150 by 300 at x (200 - 150) / 2 = 25, while a parent of 1000 by 1000 does
    // not enlarge the pet.
    const struct {
        QSize parent;
        double scale;
        double zoom;
        QRect expected;
    } cases[] = {
        {{}, 1.0, 1.0, {0, 0, 270, 540}},
        {{}, 0.5, 1.5, {0, 0, 203, 405}},
        {{200, 300}, 1.0, 1.0, {25, 0, 150, 300}},
        {{1000, 1000}, 1.0, 1.0, {365, 230, 270, 540}},
        {{100, 1000}, 1.0, 1.0, {0, 400, 100, 200}},
    };
    for (const auto& [parentSize, scale, zoom, expected] : cases) {
        QWidget parent;
        parent.resize(parentSize);
        // A default QSize is empty and stands for no parent. The pet is declared after the parent
        // so that it is destroyed first; otherwise the parent would delete a child that lives on
        // the stack.
        VyrLive2DPet pet(parentSize.isEmpty() ? nullptr : &parent);
        pet.scale = scale;
        pet.zoom = zoom;
        EXPECT_EQ(pet.fittedPetRect(), expected)
            << parentSize.width() << "x" << parentSize.height();
    }
}

TEST(Pet, AnEmptyAddressKeepsThePictureAndSettlesAtOnce)
{
    PetFixture fixture;
    QSignalSpy settled(fixture.pet, &VyrLive2DPet::modelSettled);
    fixture.pet->handleMaterialsChange({});
    // No waiting here: the signal has to arrive before handleMaterialsChange returns.
    ASSERT_EQ(settled.count(), 1);
    EXPECT_EQ(settled[0][0].toString(), QString());
    EXPECT_TRUE(fixture.pet->desiredUrl().isEmpty());
}

TEST(Pet, ADownloadedModelInstallsWithItsMarkerFadesInAndIsCachedForTheNextStart)
{
    ModelHost host;
    const QString url = host.host(QStringLiteral("pet_a.zip"), characterEntries());
    const QString cache = lumiaro::live2dCacheDirForUrl(url);
    {
        // The inner scope destroys this first pet, so the restarted one below can share nothing
        // with it but what lies on disk or in process-wide state.
        PetFixture fixture;
        QSignalSpy settled(fixture.pet, &VyrLive2DPet::modelSettled);
        fixture.pet->handleMaterialsChange(url);
        EXPECT_TRUE(fixture.pet->loadingView()->isVisible());
        EXPECT_FALSE(fixture.pet->renderer()->isVisible());
        // The same address again while it downloads starts nothing new.
        fixture.pet->handleMaterialsChange(url);
        ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
        EXPECT_EQ(settled[0][0].toString(), url);
        EXPECT_EQ(fixture.pet->requests().current().state, Live2DRequestTracker::Ready);
        EXPECT_FALSE(fixture.pet->loadingView()->isVisible());
        EXPECT_TRUE(fixture.pet->renderer()->isVisible());
        EXPECT_EQ(lumiaro::readReadyMarker(cache), QStringLiteral("pet.model3.json"));
        // Settling does not mean fully opaque yet, so the end of the fade is waited for before the
        // frame is examined.
        EXPECT_TRUE(waitUntil([&] { return fixture.pet->opacity() == 1.0f; }));
        fixture.pet->renderer()->renderNow(true);
        EXPECT_FALSE(lumiaro::opaqueTiles(fixture.pet->renderer()->frame(), 8, 24).isEmpty())
            << "the installed model draws nothing";
        EXPECT_EQ(host.requests(QStringLiteral("pet_a.zip")), 1);

        // The same character back: shown at once, nothing loaded again.
        fixture.pet->handleMaterialsChange(url);
        // Checked without waiting, since a model already in place has to settle within the call.
        EXPECT_EQ(settled.count(), 2);
    }
    PetFixture restarted;
    QSignalSpy settled(restarted.pet, &VyrLive2DPet::modelSettled);
    restarted.pet->handleMaterialsChange(url);
    // Read straight after the call, before events are processed, so a loading view that appeared
    // even briefly at the start would be caught.
    EXPECT_FALSE(restarted.pet->loadingView()->isVisible()) << "the cached model was downloaded";
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    EXPECT_EQ(settled[0][0].toString(), url);
    EXPECT_EQ(host.requests(QStringLiteral("pet_a.zip")), 1);
}

TEST(Pet, AZipThatFailsToInstallRemovesTheCacheAndSettlesWithTheKey)
{
    ModelHost host;
    // Each zip is the good character plus one bad entry, so the extra entry alone explains the
    // failure. The first has a name that climbs out of its directory and must end as Extract, the
    // second must end as Validate.
    const struct {
        const char* name;
        ZipEntry extra;
        int kind;
    } cases[] = {
        {"slip.zip", {"../x", "evil"}, Live2DRequestTracker::Extract},
        {"crc.zip", {"bad.bin", QByteArray(100, 'b'), true}, Live2DRequestTracker::Validate},
    };
    for (const auto& [name, extra, kind] : cases) {
        const QString url = host.host(QString::fromLatin1(name), characterEntries({extra}));
        PetFixture fixture;
        QSignalSpy settled(fixture.pet, &VyrLive2DPet::modelSettled);
        fixture.pet->handleMaterialsChange(url);
        ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; })) << name;
        // A failure settles with the model key, whereas a successful load settles with the address
        // itself.
        EXPECT_EQ(settled[0][0].toString(), lumiaro::live2dModelKey(url)) << name;
        const auto request = fixture.pet->requests().current();
        EXPECT_EQ(request.state, Live2DRequestTracker::Failed) << name;
        EXPECT_EQ(request.outcome, kind) << name;
        // No directory may remain, or a later start could find a partly installed model there.
        EXPECT_FALSE(QFileInfo::exists(lumiaro::live2dCacheDirForUrl(url))) << name;
        EXPECT_FALSE(fixture.pet->loadingView()->isVisible());
        EXPECT_FALSE(fixture.pet->renderer()->isVisible());
        EXPECT_TRUE(fixture.pet->desiredUrl().isEmpty());
    }
}

TEST(Pet, AMarkerPointingOutsideItsDirectoryIsAMissAndTheModelIsDownloaded)
{
    ModelHost host;
    const QString url = host.host(QStringLiteral("pet_b.zip"), characterEntries());
    const QString cache = lumiaro::live2dCacheDirForUrl(url);
    QDir().mkpath(cache);
    // The marker is planted before the pet asks for the model, and its path climbs out of the
    // cache directory. One request on the host proves that it was not accepted, and the final
    // check that installation replaced it.
    lumiaro::ReadyMarker marker;
    marker.entryCount = 1;
    marker.model3 = QStringLiteral("../elsewhere/pet.model3.json");
    ASSERT_TRUE(lumiaro::writeReadyMarker(cache, marker));

    PetFixture fixture;
    QSignalSpy settled(fixture.pet, &VyrLive2DPet::modelSettled);
    fixture.pet->handleMaterialsChange(url);
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    EXPECT_EQ(settled[0][0].toString(), url);
    EXPECT_EQ(host.requests(QStringLiteral("pet_b.zip")), 1);
    EXPECT_EQ(lumiaro::readReadyMarker(cache), QStringLiteral("pet.model3.json"));
}

}

namespace {

TEST(PetInputShape, OnlyTilesWithVisiblePixelsTakeClicks)
{
    // Tiles are 8 pixels wide and alpha must exceed 24. The pixel at (10, 10) has alpha 25 and
    // claims the tile from 8 to 15 both ways; the one at (31, 0) has exactly 24 and claims
    // nothing.
    QImage frame(32, 32, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    EXPECT_TRUE(lumiaro::opaqueTiles(frame, 8, 24).isEmpty());
    frame.setPixel(10, 10, qRgba(20, 20, 20, 25));
    frame.setPixel(31, 0, qRgba(0, 0, 0, 24));
    EXPECT_EQ(lumiaro::opaqueTiles(frame, 8, 24), QRegion(8, 8, 8, 8));
    // The region is in logical units: at a pixel ratio of 2 the tile at 8 with size 8 becomes one
    // at 4 with size 4.
    frame.setDevicePixelRatio(2.0);
    EXPECT_EQ(lumiaro::opaqueTiles(frame, 8, 24), QRegion(4, 4, 4, 4));
    EXPECT_TRUE(lumiaro::opaqueTiles(QImage(), 8, 24).isEmpty());
}

}
