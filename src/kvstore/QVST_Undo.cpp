/*
 * Guards a rewrite of the data file with a copy of the last committed state. beginRewrite saves
 * that copy, endRewrite deletes it, and recoverInterruptedRewrite puts it back when a copy is
 * still there and the live dictionary no longer matches its checksum. The rewrite belongs between
 * the first two calls, and m_undoWritten carries from one to the other whether a copy exists.
 */
#include "kvstore/QVST.h"

#include "platform/StoreFile.h"

#include <cstring>
#include <vector>

namespace qvst {

namespace {

// The undo file: this magic, the length of the data bytes, the meta record, the data file's first
// bytes up to the end of the committed dictionary, and a CRC-32 of all that.
constexpr char UndoMagic[8] = {'Q', 'V', 'S', 'T', 'U', 'N', 'D', 'O'};
constexpr size_t UndoHeader = sizeof UndoMagic + 4 + MetaInfo::RecordSize;

}

void QVST::beginRewrite()
{
    m_undoWritten = false;
    if (isReadOnly() || !m_file->isFileValid() || !m_metaFile->isFileValid())
        return;
    // actualSize leaves out the length prefix, so Fixed32Size is added; the minimum keeps the copy
    // within the file if the meta record claims more.
    const size_t dataLength = std::min(m_file->size(), Fixed32Size + m_metaInfo.actualSize);
    std::vector<uint8_t> undo(UndoHeader + dataLength + 4);
    std::memcpy(undo.data(), UndoMagic, sizeof UndoMagic);
    MetaInfo::put32(undo.data(), sizeof UndoMagic, static_cast<uint32_t>(dataLength));
    std::memcpy(undo.data() + sizeof UndoMagic + 4, m_metaFile->memory(), MetaInfo::RecordSize);
    std::memcpy(undo.data() + UndoHeader, m_file->memory(), dataLength);
    // The checksum covers all but its own four bytes, so it has to be computed last.
    MetaInfo::put32(undo.data(), undo.size() - 4, crc32Of(0, undo.data(), undo.size() - 4));

    m_undoWritten = platform::storefile::writeWholeFile(m_undoPath, undo.data(), undo.size());
    if (!m_undoWritten)
        QVLogError("fail to write [%s], error %d", m_undoPath.c_str(),
                   platform::storefile::lastError());
}

void QVST::endRewrite()
{
    if (!m_undoWritten)
        return;
    m_undoWritten = false;
    platform::storefile::removeFile(m_undoPath);
}

void QVST::recoverInterruptedRewrite()
{
    if (!platform::storefile::exists(m_undoPath))
        return;
    ScopedLock exclusive(&m_exclusiveProcessLock);
    const std::vector<uint8_t> undo = platform::storefile::readWholeFile(m_undoPath);
    const bool complete =
        undo.size() >= UndoHeader + 4 && std::memcmp(undo.data(), UndoMagic, sizeof UndoMagic) == 0
        && MetaInfo::get32(undo.data(), sizeof UndoMagic) == undo.size() - UndoHeader - 4
        && MetaInfo::get32(undo.data(), undo.size() - 4)
               == crc32Of(0, undo.data(), undo.size() - 4);
    // An incomplete copy was cut off before the rewrite began: the files are as they were.
    if (complete && m_file->isFileValid() && m_metaFile->isFileValid()) {
        MetaInfo current;
        current.read(m_metaFile->memory());
        // A matching checksum means the live dictionary is whole, so it wins over the copy.
        const bool committed = current.actualSize + Fixed32Size <= m_file->size()
                               && crc32Of(0, dictionary(), current.actualSize) == current.crcDigest;
        const size_t dataLength = undo.size() - UndoHeader - 4;
        // A file shorter than the copy is first lengthened to hold it.
        if (!committed && (dataLength <= m_file->size() || m_file->truncate(dataLength))) {
            QVLogWarning("[%s] restoring the state before an interrupted rewrite",
                         m_mmapID.c_str());
            std::memcpy(m_file->memory(), undo.data() + UndoHeader, dataLength);
            std::memcpy(m_metaFile->memory(), undo.data() + sizeof UndoMagic + 4,
                        MetaInfo::RecordSize);
            // The cached meta info and the cipher still reflect the files before the restore, so
            // both are reloaded from the restored record.
            m_metaInfo.read(m_metaFile->memory());
            if (m_crypter && m_metaInfo.version >= MetaInfo::VersionRandomIV)
                m_crypter->restartWithIV(m_metaInfo.vector);
        }
    }
    platform::storefile::removeFile(m_undoPath);
}

}
