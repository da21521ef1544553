/*
 * Writes small zips through minizip for the extractor tests, and lists the entries of a minimal
 * model that those tests install whole, spoil or extend.
 */
#include "TestZip.h"

#include <minizip/zip.h>

#include <QFile>

#include <zlib.h>

bool writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // The CRC is worked out here because raw mode makes minizip store the CRC and size it is
        // handed on closing the entry.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()),
                                static_cast<uInt>(entry.data.size()));
        // Stored raw, so that the CRC in the header is whatever the entry says.
        ok = ok
             && zipOpenNewFileInZip2(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0,
                                     nullptr, 0, 0, 1)
                    == ZIP_OK
             && zipWriteInFileInZip(zip, entry.data.constData(),
                                    static_cast<unsigned>(entry.data.size()))
                    == ZIP_OK
             && zipCloseFileInZipRaw64(zip, static_cast<ZPOS64_T>(entry.data.size()),
                                       entry.wrongCrc ? crc ^ 0x5A5A5A5A : crc)
                    == ZIP_OK;
    }
    // The zip is closed before `ok` is looked at, so the handle is released after a failed entry
    // too.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::vector<ZipEntry> modelEntries(const QByteArray& prefix)
{
    // Order and sizes matter to callers: index 1 is the moc, and "tex/" counts as an entry, making
    // four.
    return {
        {prefix + "hiyori.model3.json",
         R"({"Version":3,"FileReferences":{"Moc":"hiyori.moc3","Textures":["tex/t0.png"]}})"},
        {prefix + "hiyori.moc3", QByteArray(3000, 'm')},
        {prefix + "tex/", {}},
        {prefix + "tex/t0.png", QByteArray(20000, 'p')},
    };
}
