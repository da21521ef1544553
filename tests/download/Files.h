#pragma once

#include "support/server/LocalServer.h"
#include "support/server/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace test {

inline QDir scratchDir()
{
    return QDir(scratchFolder());
}

inline QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void putFile(const QString& path, const QByteArray& contents)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
}

inline QStringList namesIn(const QDir& folder)
{
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

/// Bytes in which a misplaced piece shows.
inline QByteArray noise(qsizetype size, quint32 seed = 1)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    std::ranges::generate(bytes, [&] { return char(random.generate()); });
    return bytes;
}

/// Puts `contents` on the file host; `traits` are those of its "host_file" command.
inline QUrl hostFile(LocalServer& server, const QString& name, const QByteArray& contents,
                     QJsonObject traits = {})
{
    const QString source = scratchDir().filePath("source");
    putFile(source, contents);
    traits["name"] = name;
    traits["source"] = source;
    return QUrl(server.control("host_file", traits)["url"].toString());
}

}
