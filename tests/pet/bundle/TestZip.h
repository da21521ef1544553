#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

/// One entry of a zip that a test writes. A name ending in "/" with no data is a directory.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    /// Stored with this CRC in place of the right one, when set.
    bool wrongCrc = false;
};

/// Writes `entries` to `path`; false when minizip refused.
bool writeZip(const QString& path, const std::vector<ZipEntry>& entries);

/// The smallest model that installs: a model3 file, its moc and one texture.
std::vector<ZipEntry> modelEntries(const QByteArray& prefix = {});
