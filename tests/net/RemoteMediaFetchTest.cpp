/*
 * Fetches a hosted file from a local TLS server and checks the outcome, the bytes and what is left
 * on disk. Constructing a fetch is enough to start it, so the server is arranged beforehand and
 * the signal spies are attached before events run again. A finished fetch must have raised either
 * its success or its failure signal, once. Scripted steps on the hosted file change the status,
 * redirect the client or stall the transfer.
 */
#include "net/RemoteMediaFetch.h"
#include "net/NetworkAccess.h"
#include "support/PrivateTempFolder.h"
#include "support/server/LocalServer.h"
#include "support/server/Vouching.h"
#include "support/server/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

/// A medium larger than one chunk of the server's, so that it arrives in pieces.
QByteArray medium()
{
    // Counting numbers give content that is the same on each call, so results can be compared with
    // a fresh copy, while a lost or swapped piece would show. The size is tested before each
    // append, so the end lies slightly past 3 MiB + 17 bytes.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024 + 17; ++i)
        bytes.append(QByteArray::number(i)).append(' ');
    return bytes;
}

/// Writes `medium()` into `folder` under `name` for the server to host; answers the file's path.
QString writtenMedium(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    const QByteArray bytes = medium();
    // A non-fatal check, because gtest's fatal ones cannot be used in a function that returns a
    // value. The file is closed on return, so the content is written out before the server is told
    // the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        << qPrintable(path);
    return path;
}

/// Hosts `medium()` on `server` under `name`, from a file written into `folder`; answers its
/// address.
QUrl hostedMedium(test::LocalServer& server, const QTemporaryDir& folder, const QString& name)
{
    const QString source = writtenMedium(folder, name);
    return QUrl(
        server.control("host_file", {{"name", name}, {"source", source}})["url"].toString());
}

}

TEST(RemoteMediaFetch, HandsOverTheWholeMediumOnlyFromAServerThatServicesVouchForOverTls)
{
    test::LocalServer server;
    QTemporaryDir folder;
    const QUrl address = hostedMedium(server, folder, "voice.wav");
    QUrl plain = address;
    plain.setScheme("http");
    const auto scripted = [&](const QJsonObject& step) {
        server.control("script_file", {{"name", "voice.wav"}, {"steps", QJsonArray{step}}});
    };

    // The cases share one server and run in this order. Withdrawing the vouching comes last
    // because nothing here restores it, and a later case would fail in the handshake.
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool fetched;
        const char* reason;
    } cases[] = {
        {"vouched for", [] {}, true, ""},
        {"an answer other than 2xx", [&] { scripted({{"status", 404}}); }, false, "Not Found"},
        {"a redirect down to plain HTTP",
         [&] {
             scripted({{"status", 302}, {"headers", QJsonObject{{"Location", plain.toString()}}}});
         },
         false, "Insecure redirect"},
        {"nobody vouches", [&] { test::vouchFor(server, false); }, false, "SSL handshake failed"},
    };
    for (const auto& [what, arrange, fetched, reason] : cases) {
        arrange();
        // Cleared in each round, so the check after the loop speaks of the last case alone.
        server.clearRecord();
        RemoteMediaFetch fetch(address, nullptr);
        QSignalSpy done(&fetch, &RemoteMediaFetch::fetched);
        QSignalSpy failed(&fetch, &RemoteMediaFetch::failed);
        ASSERT_TRUE(test::waitUntil([&] { return fetch.isFinished(); })) << what;
        EXPECT_EQ(done.count(), fetched ? 1 : 0) << what;
        EXPECT_EQ(failed.count(), fetched ? 0 : 1) << what;
        // The counts above do not stop the test when they fail, so the list may still be empty
        // here.
        if (!fetched && !failed.isEmpty()) {
            const QString message = failed.first().first().toString();
            EXPECT_TRUE(message.contains(reason)) << what << ": " << message.toStdString();
        }
        if (fetched) {
            EXPECT_EQ(fetch.device()->readAll(), medium()) << what;
            // Reading has moved the position to the end. Going back to byte 5 shows that the
            // device allows random access, unlike a network stream.
            EXPECT_TRUE(fetch.device()->seek(5)) << what;
        }
    }
    EXPECT_TRUE(server.record("/files/voice.wav").isEmpty()) << "no handshake, no request";
}

TEST(RemoteMediaFetch, KeepsTheMediumInATemporaryFileUpToTheLimitAndLeavesNoFileBehind)
{
    test::LocalServer server;
    QTemporaryDir folder;
    const QString source = writtenMedium(folder, "clip.mp4");
    const auto host = [&](const QJsonArray& steps = {}) {
        const QUrl url(
            server.control("host_file", {{"name", "clip.mp4"}, {"source", source}})["url"]
                .toString());
        if (!steps.isEmpty())
            server.control("script_file", {{"name", "clip.mp4"}, {"steps", steps}});
        return url;
    };
    const QUrl address = host();
    test::PrivateTempFolder temp;
    const qint64 size = medium().size();

    // The limit is inclusive: a medium of `size` bytes passes at `size` and fails at `size - 1`.
    const struct {
        const char* what;
        qint64 limit;
        bool fetched;
    } limits[] = {
        {"exactly the limit", size, true},
        {"one byte over the limit", size - 1, false},
        {"far over the limit", 1024, false},
    };
    for (const auto& [what, limit, fetched] : limits) {
        // Held by pointer so that the fetch can be destroyed within the round and the folder
        // inspected afterwards.
        auto fetch = std::make_unique<RemoteMediaFetch>(address, nullptr, limit);
        QSignalSpy done(fetch.get(), &RemoteMediaFetch::fetched);
        QSignalSpy failed(fetch.get(), &RemoteMediaFetch::failed);
        ASSERT_TRUE(test::waitUntil([&] { return fetch->isFinished(); })) << what;
        EXPECT_EQ(done.count(), fetched ? 1 : 0) << what;
        ASSERT_EQ(failed.count(), fetched ? 0 : 1) << what;
        if (fetched) {
            EXPECT_EQ(temp.files().size(), 1) << what << ": the medium is not in memory";
            EXPECT_EQ(fetch->device()->readAll(), medium()) << what;
        } else {
            EXPECT_TRUE(failed.first().first().toString().contains("larger than")) << what;
            // Looked at while the failed fetch still exists: its file must go with the failure,
            // not wait for the destructor. After a success the file stays until the reset below.
            EXPECT_TRUE(temp.files().isEmpty()) << what << ": a failed medium stays";
        }
        fetch.reset();
        EXPECT_TRUE(temp.files().isEmpty()) << what;
    }

    // Dropped halfway, the part that came goes with it.
    const QUrl stalled = host({QJsonObject{{"stall_after", 1024 * 1024}}});
    auto fetch = std::make_unique<RemoteMediaFetch>(stalled, nullptr);
    // The server stops after 1 MiB of about 3 MiB. Waiting for a file with bytes in it makes sure
    // the fetch is destroyed with a partial medium on disk, not before the first piece.
    ASSERT_TRUE(test::waitUntil([&] {
        const QStringList files = temp.files();
        return files.size() == 1 && QFileInfo(files.first()).size() > 0;
    }));
    EXPECT_FALSE(fetch->isFinished());
    fetch.reset();
    EXPECT_TRUE(temp.files().isEmpty());
    server.control("resume_file", {{"name", "clip.mp4"}});
}

TEST(RemoteMediaFetch, AServerThatFallsSilentHalfwayFailsTheFetchOnceTheNetworkGivesUp)
{
    test::LocalServer server;
    QTemporaryDir folder;
    const QUrl address = hostedMedium(server, folder, "clip.mp4");
    server.control("script_file", {{"name", "clip.mp4"},
                                   {"steps", QJsonArray{QJsonObject{{"stall_after", 1024}}}}});
    // The program's network gives up after its idle limit; a short one stands in for it here.
    sharedNetworkAccessManager()->setTransferTimeout(200);
    test::PrivateTempFolder temp;

    RemoteMediaFetch fetch(address, nullptr);
    QSignalSpy done(&fetch, &RemoteMediaFetch::fetched);
    QSignalSpy failed(&fetch, &RemoteMediaFetch::failed);
    ASSERT_TRUE(test::waitUntil([&] { return fetch.isFinished(); }));
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(temp.files().isEmpty()) << "the part that came stays";
    server.control("resume_file", {{"name", "clip.mp4"}});
}
