#pragma once

#include "proto/e_common.pb.h"

#include <QList>
#include <QString>

#include <functional>

namespace lumiaro {

/// The server's list of the account's adjustable parameters. Each call ends in exactly one call
/// of its callback, when one is given; a failure carries a short reason and no list.
class IPreferencesGateway {
public:
    using Preferences = nexo::qz::common::Preferences;
    using FetchDone = std::function<void(bool ok, QList<Preferences> items, QString error)>;
    using CommitDone = std::function<void(bool ok, QString error)>;

    virtual ~IPreferencesGateway() = default;

    virtual void fetchPreferences(FetchDone done) = 0;
    /// Stores the given entries, in their order.
    virtual void commitPreferences(const QList<Preferences>& items, CommitDone done) = 0;
};

}
