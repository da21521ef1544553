#pragma once

#include <QString>

/// A database of the signed-in user that `UserDatabaseManager` closes at logout.
class IDatabase {
public:
    virtual ~IDatabase() = default;
    /// Opens the file at `path`, creating it when missing.
    virtual bool open(const QString& path) = 0;
    virtual void close() = 0;
};
