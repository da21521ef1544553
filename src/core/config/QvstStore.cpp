#include "core/config/QvstStore.h"

#include "core/log/Log.h"
#include "kvstore/QVST.h"

namespace {

constexpr const char* Tag = "QvstConfig";

std::string utf8(const QString& key)
{
    return key.toStdString();
}

}

QvstStore::QvstStore(std::string mmapID, const std::string& cryptKey)
    : m_mmapID(std::move(mmapID))
{
    qvst::QVSTOpenOptions options;
    options.mode = qvst::QVST_SINGLE_PROCESS;
    options.useAes256 = true;
    options.cryptKey = &cryptKey;
    m_store = qvst::defaultNameSpace().getQVSTWithID(m_mmapID, options);
    if (!m_store) {
        writeLog(LogError, Tag, "QVST 实例创建失败: mmapID=%s", m_mmapID.c_str());
        return;
    }
    writeLog(LogInfo, Tag, "QVST 实例就绪: mmapID=%s, count=%zu", m_mmapID.c_str(),
             m_store->count());
}

bool QvstStore::reportWriteFailure(const QString& key, bool ok) const
{
    if (!ok)
        writeLog(LogError, Tag, "配置写入失败: mmapID=%s, key=%s", m_mmapID.c_str(),
                 key.toLocal8Bit().constData());
    return ok;
}

bool QvstStore::contains(const QString& key) const
{
    return m_store && m_store->containsKey(utf8(key));
}

QStringList QvstStore::allKeys() const
{
    QStringList keys;
    if (!m_store)
        return keys;
    for (const std::string& key : m_store->allKeys())
        keys.append(QString::fromStdString(key));
    return keys;
}

bool QvstStore::getBool(const QString& key, bool defaultValue) const
{
    return m_store ? m_store->getBool(utf8(key), defaultValue) : defaultValue;
}

int QvstStore::getInt(const QString& key, int defaultValue) const
{
    return m_store ? m_store->getInt32(utf8(key), defaultValue) : defaultValue;
}

qint64 QvstStore::getInt64(const QString& key, qint64 defaultValue) const
{
    if (!m_store)
        return defaultValue;
    const std::string name = utf8(key);
    if (defaultValue != 0 && !m_store->containsKey(name))
        return defaultValue;
    return m_store->getInt64(name);
}

double QvstStore::getDouble(const QString& key, double defaultValue) const
{
    return m_store ? m_store->getDouble(utf8(key), defaultValue) : defaultValue;
}

QString QvstStore::getString(const QString& key, const QString& defaultValue) const
{
    if (!m_store)
        return defaultValue;
    std::string value;
    if (!m_store->getString(utf8(key), value))
        return defaultValue;
    return QString::fromStdString(value);
}

QByteArray QvstStore::getBytes(const QString& key, const QByteArray& defaultValue) const
{
    if (!m_store)
        return defaultValue;
    qvst::QVBuffer value;
    if (!m_store->getBytes(utf8(key), value) || value.empty())
        return defaultValue;
    return QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.length()));
}

bool QvstStore::setBool(const QString& key, bool value)
{
    return m_store && reportWriteFailure(key, m_store->setBoolForKey(value, utf8(key)));
}

bool QvstStore::setInt(const QString& key, int value)
{
    return m_store && reportWriteFailure(key, m_store->setInt32ForKey(value, utf8(key)));
}

bool QvstStore::setInt64(const QString& key, qint64 value)
{
    return m_store && reportWriteFailure(key, m_store->setInt64ForKey(value, utf8(key)));
}

bool QvstStore::setDouble(const QString& key, double value)
{
    return m_store && reportWriteFailure(key, m_store->setDoubleForKey(value, utf8(key)));
}

bool QvstStore::setString(const QString& key, const QString& value)
{
    return m_store
           && reportWriteFailure(key, m_store->setStringForKey(value.toStdString(), utf8(key)));
}

bool QvstStore::setBytes(const QString& key, const QByteArray& value)
{
    if (!m_store)
        return false;
    qvst::QVBuffer bytes(value.constData(), size_t(value.size()), false);
    return reportWriteFailure(key, m_store->setDataForKey(std::move(bytes), utf8(key)));
}

bool QvstStore::remove(const QString& key)
{
    if (!m_store)
        return false;
    const std::string name = utf8(key);
    if (!m_store->containsKey(name))
        return true;
    return reportWriteFailure(key, m_store->removeValueForKey(name));
}

QString QvstStore::dump(const QString& key) const
{
    if (!m_store)
        return QStringLiteral("(实例不可用)");
    qvst::QVBuffer value;
    if (!m_store->getBytes(utf8(key), value))
        return QStringLiteral("(读取失败)");
    if (value.empty())
        return QStringLiteral("(空)");
    QString text;
    for (size_t i = 0; i < value.length(); ++i)
        text += QStringLiteral("%1 ").arg(value.data()[i], 2, 16, QLatin1Char('0')).toUpper();
    return text.trimmed();
}
