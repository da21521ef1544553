#pragma once

#include <QString>

#include <string>
#include <vector>

/// The signed-in user's setting changes that the server has not confirmed yet, one for each
/// synchronised field, kept in the per-user store so that they outlive a crash or a server that
/// is down. A later change of a field replaces the one kept. Callable from the GUI thread.
namespace UnconfirmedChanges {

struct Change {
    int top = 0;
    int sub = 0;
    /// When the user made it, in milliseconds since the epoch: what the server's own time of
    /// the field is weighed against.
    qint64 changedAtMs = 0;
    /// The serialised `UserSettingInfo` that uploads it.
    std::string settingInfo;
};

/// False while nobody is signed in, or when the store refuses.
bool keep(const Change& change);
/// Forgets the change of `top`.`sub` that was made at `changedAtMs`; a newer one stays.
void confirm(int top, int sub, qint64 changedAtMs);
/// The kept change of one field, if there is one.
bool find(int top, int sub, Change* change);
/// Every kept change of the signed-in user, among `fields` (pairs of top and sub), in that order.
std::vector<Change> all(const std::vector<std::pair<int, int>>& fields);

}
