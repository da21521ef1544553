#include "net/RemoteMediaFetch.h"
#include "support/server/LocalServer.h"
#include "support/server/Vouching.h"
#include "support/server/Wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

/// A medium larger than one chunk of the server's, so that it arrives in pieces.
QByteArray medium()
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024 + 17; ++i)
        bytes.append(QByteArray::number(i)).append(' ');
    return bytes;
}

}

TEST(RemoteMediaFetch, HandsOverTheWholeMediumOnlyFromAServerThatServicesVouchForOverTls)
{
    test::LocalServer server;
    QTemporaryDir folder;
    const QString source = folder.filePath("voice.wav");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(medium());
    }
    const QUrl address(
        server.control("host_file", {{"name", "voice.wav"}, {"source", source}})["url"].toString());
    QUrl plain = address;
    plain.setScheme("http");
    const auto scripted = [&](const QJsonObject& step) {
        server.control("script_file", {{"name", "voice.wav"}, {"steps", QJsonArray{step}}});
    };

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
        server.clearRecord();
        RemoteMediaFetch fetch(address, nullptr);
        QSignalSpy done(&fetch, &RemoteMediaFetch::fetched);
        QSignalSpy failed(&fetch, &RemoteMediaFetch::failed);
        ASSERT_TRUE(test::waitUntil([&] { return fetch.isFinished(); })) << what;
        EXPECT_EQ(done.count(), fetched ? 1 : 0) << what;
        EXPECT_EQ(failed.count(), fetched ? 0 : 1) << what;
        if (!fetched && !failed.isEmpty()) {
            const QString message = failed.first().first().toString();
            EXPECT_TRUE(message.contains(reason)) << what << ": " << message.toStdString();
        }
        if (fetched) {
            EXPECT_EQ(fetch.device()->readAll(), medium()) << what;
            EXPECT_TRUE(fetch.device()->seek(5)) << what;
        }
    }
    EXPECT_TRUE(server.record("/files/voice.wav").isEmpty()) << "no handshake, no request";
}
