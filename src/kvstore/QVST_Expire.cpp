/*
 * Gives stored values an optional lifetime by keeping a 32-bit due time in their last four bytes.
 * Turning expiry on or off changes the flag in the meta info and then rewrites the store, so that
 * flag and value layout agree; an unused file only needs its meta file updated. Reads cut the time
 * off and remove a key found to be overdue, while a separate pass drops overdue entries from the
 * in-memory map. A due time of 0 means the value does not expire.
 */
#include "kvstore/QVST.h"

#include <cstring>
#include <ctime>

namespace qvst {

namespace {

uint32_t now()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

// Widens to 64 bits so the sum cannot wrap into the past. 4294967000 + 1000 is 4294968000, beyond
// 32 bits, and is held at 0xFFFFFFFF. A duration of 0 gives 0 whatever the start.
uint32_t expiryFrom(uint32_t start, uint32_t duration)
{
    if (duration == 0)
        return 0;
    const uint64_t sum = uint64_t(start) + duration;
    return sum >= (uint64_t(1) << 32) ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

// The value must have at least four bytes, which callers check first.
uint32_t trailingTime(const QVBuffer& value)
{
    return MetaInfo::get32(value.data(), value.length() - 4);
}

}

// A file that has grown past its expected size does not count as new even when nothing in it is in
// use, so it takes the full rewrite.
bool QVST::isFileNew() const
{
    return m_file->size() == m_expectedSize && m_actualSize == 0;
}

void QVST::configAutoExipreIfNeeded(const QVSTOpenOptions& options)
{
    // An unset option leaves the store's expiry state as it is.
    if (!options.keyExpiry)
        return;
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return;
    }
    // The enable and disable methods called below take these same two locks again, so both must
    // allow nested locking by one thread.
    ScopedLock guard(&m_lock);
    ScopedLock exclusive(&m_exclusiveProcessLock);
    loadMetaInfoAndCheck();
    if (!m_metaFile->isFileValid())
        return;
    // Expiry is already on, so only the duration changes; due times already stored keep their
    // values.
    if (m_enableKeyExpire) {
        if (*options.keyExpiry)
            m_expiredInSeconds = options.expiredInSeconds;
        else
            disableAutoKeyExpire();
    } else if (*options.keyExpiry) {
        enableAutoKeyExpire(options.expiredInSeconds);
    }
}

bool QVST::enableAutoKeyExpire(uint32_t expiredInSeconds)
{
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return false;
    }
    ScopedLock guard(&m_lock);
    ScopedLock exclusive(&m_exclusiveProcessLock);
    checkLoadData();
    if (!m_file->isFileValid() || !m_metaFile->isFileValid()) {
        QVLogWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    // Disabling expiry later does not switch this back on.
    if (m_enableCompareBeforeSet) {
        QVLogError("enableCompareBeforeSet will be invalid when Expiration is on");
        m_enableCompareBeforeSet = false;
    }
    if (expiredInSeconds != m_expiredInSeconds) {
        QVLogInfo("expiredInSeconds: %u", expiredInSeconds);
        m_expiredInSeconds = expiredInSeconds;
    }
    m_enableKeyExpire = true;
    // The flag means the values already end in a time. Stamping them again would add four more
    // bytes that reads would return as data. The new duration has been taken over by this point.
    if (m_metaInfo.hasFlag(MetaInfo::FlagKeyExpire))
        return true;

    // Computed once, so all existing keys share one due time: at 1000 with a duration of 60 they
    // get 1060, and with a duration of 0 they get 0.
    const uint32_t time = expiryFrom(now(), expiredInSeconds);
    QVLogInfo("turn on recording expire date for all keys inside [%s] from now %u",
              m_mmapID.c_str(), time);
    m_metaInfo.flags |= MetaInfo::FlagKeyExpire;
    m_metaInfo.version = MetaInfo::VersionFlag;

    if (isFileNew()) {
        QVLogInfo("file is new, don't need a full writeback [%s], just update meta file",
                  m_mmapID.c_str());
        writeActualSize(0, 0, nullptr, true);
        m_metaFile->msync();
        return true;
    }
    KeyValueList list;
    // A 3-byte value becomes 7 bytes, with the time at offset 3.
    auto stamp = [&list, time](const std::string& key, const QVBuffer& value) {
        QVBuffer stamped(value.length() + 4);
        std::memcpy(stamped.data(), value.data(), value.length());
        MetaInfo::put32(stamped.data(), value.length(), time);
        list.emplace_back(key, std::move(stamped));
    };
    if (m_crypter) {
        for (const auto& [key, holder] : *m_dicCrypt)
            stamp(key, cryptValue(holder));
    } else {
        for (const auto& [key, holder] : *m_dic)
            stamp(key, plainValue(holder));
    }
    return rewriteFromList(std::move(list));
}

bool QVST::disableAutoKeyExpire()
{
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return false;
    }
    ScopedLock guard(&m_lock);
    ScopedLock exclusive(&m_exclusiveProcessLock);
    checkLoadData();
    if (!m_file->isFileValid() || !m_metaFile->isFileValid()) {
        QVLogWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    m_expiredInSeconds = 0;
    m_enableKeyExpire = false;
    // Without the flag the values carry no time, and stripping would cut off four bytes of real
    // data.
    if (!m_metaInfo.hasFlag(MetaInfo::FlagKeyExpire))
        return true;

    QVLogInfo("erase previous recorded expire date for all keys inside [%s]", m_mmapID.c_str());
    m_metaInfo.flags &= ~MetaInfo::FlagKeyExpire;
    m_metaInfo.version = MetaInfo::VersionFlag;
    if (isFileNew()) {
        QVLogInfo("file is new, don't need a full write-back [%s], just update meta file",
                  m_mmapID.c_str());
        writeActualSize(0, 0, nullptr, true);
        m_metaFile->msync();
        return true;
    }
    KeyValueList list;
    auto strip = [this, &list](const std::string& key, const QVBuffer& value) {
        // Too short to hold a time; the key is left out of the list handed to the rewrite.
        if (value.length() < 4) {
            QVLogWarning("key [%s] has invalid value size %u", key.c_str(),
                         static_cast<uint32_t>(value.length()));
            return;
        }
        list.emplace_back(key, QVBuffer(value.data(), value.length() - 4, false));
    };
    if (m_crypter) {
        for (const auto& [key, holder] : *m_dicCrypt)
            strip(key, cryptValue(holder));
    } else {
        for (const auto& [key, holder] : *m_dic)
            strip(key, plainValue(holder));
    }
    return rewriteFromList(std::move(list));
}

// Meant for stores whose values end in a time: the last four bytes are cut off even if
// m_enableKeyExpire is false, which only skips the expiry check.
QVBuffer QVST::getDataWithoutMTimeForKey(std::string_view key)
{
    ScopedLock guard(&m_lock);
    ScopedLock shared(&m_sharedProcessLock);
    checkLoadData();
    QVBuffer value;
    if (m_crypter) {
        auto found = m_dicCrypt->find(key);
        if (found == m_dicCrypt->end())
            return {};
        value = cryptValue(found->second);
    } else {
        auto found = m_dic->find(key);
        if (found == m_dic->end())
            return {};
        value = plainValue(found->second);
    }
    if (value.length() >= 4) {
        const uint32_t time = trailingTime(value);
        // The due second itself counts as expired: a time of 1060 is gone when the clock reads
        // 1060.
        if (m_enableKeyExpire && time != 0 && time <= now()) {
            QVLogInfo("deleting expired key [%.*s] in qvst [%s], due date %u",
                      static_cast<int>(key.size()), key.data(), m_mmapID.c_str(), time);
            removeValueForKey(key);
            return {};
        }
        // A value of exactly four bytes is only a time and yields an empty buffer. The shortened
        // buffer is built with the same borrowed state as the value it came from.
        if (value.isBorrowed())
            return QVBuffer(value.data(), value.length() - 4, true);
        return QVBuffer(value.data(), value.length() - 4, false);
    }
    if (!value.empty())
        QVLogWarning("key [%.*s] has invalid value size %u", static_cast<int>(key.size()),
                     key.data(), static_cast<uint32_t>(value.length()));
    return value;
}

// Erases from the map only and writes nothing to the file itself. Returns how many entries went, 0
// when expiry is off or the store is empty.
size_t QVST::filterExpiredKeys()
{
    if (!m_enableKeyExpire || itemCount() == 0)
        return 0;
    ScopedLock shared(&m_sharedProcessLock);
    // One clock reading serves the whole pass, so entries with equal due times are treated alike.
    const uint32_t current = now();
    QVLogInfo("filtering expired keys inside [%s] now: %u, m_expiredInSeconds: %u",
              m_mmapID.c_str(), current, m_expiredInSeconds);
    size_t removed = 0;
    // Serves as the erase predicate and counts as it goes. A value too short for a time is logged
    // and kept, unlike in disableAutoKeyExpire.
    auto expired = [&](const std::string& key, const QVBuffer& value) {
        if (value.length() < 4) {
            QVLogWarning("key [%s] has invalid value size %u", key.c_str(),
                         static_cast<uint32_t>(value.length()));
            return false;
        }
        const uint32_t time = trailingTime(value);
        if (time == 0 || time > current)
            return false;
        QVLogInfo("deleting expired key [%s], due date %u", key.c_str(), time);
        ++removed;
        return true;
    };
    if (m_crypter) {
        std::erase_if(*m_dicCrypt, [&](const auto& item) {
            return expired(item.first, cryptValue(item.second));
        });
    } else {
        std::erase_if(
            *m_dic, [&](const auto& item) { return expired(item.first, plainValue(item.second)); });
    }
    if (removed > 0)
        QVLogInfo("deleted %zu expired keys inside [%s]", removed, m_mmapID.c_str());
    return removed;
}

}
