#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

namespace qvst {
class QVST;
}

/// One encrypted store with Qt types, callable from any thread.
///
/// A getter answers its default when the key is missing. A setter answers whether the value was
/// stored and logs a refusal. A store that could not be opened is empty and refuses silently.
class QvstStore {
public:
    /// Opens and loads the store `mmapID` below the library's default root.
    QvstStore(std::string mmapID, const std::string& cryptKey);

    bool isAvailable() const { return m_store != nullptr; }
    bool contains(const QString& key) const;
    QStringList allKeys() const;

    bool getBool(const QString& key, bool defaultValue = false) const;
    int getInt(const QString& key, int defaultValue = 0) const;
    qint64 getInt64(const QString& key, qint64 defaultValue = 0) const;
    double getDouble(const QString& key, double defaultValue = 0) const;
    QString getString(const QString& key, const QString& defaultValue = {}) const;
    /// The default also stands in for a stored empty value.
    QByteArray getBytes(const QString& key, const QByteArray& defaultValue = {}) const;

    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, int value);
    bool setInt64(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setBytes(const QString& key, const QByteArray& value);
    /// True when the key is absent afterwards.
    bool remove(const QString& key);

    /// A string or bytes value in hexadecimal, or a remark on why there is none, for debugging.
    QString dump(const QString& key) const;

private:
    bool reportWriteFailure(const QString& key, bool ok) const;

    std::string m_mmapID;
    qvst::QVST* m_store = nullptr;
};
