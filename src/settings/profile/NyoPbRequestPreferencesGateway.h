#pragma once

#include "settings/profile/IPreferencesGateway.h"

#include <QPointer>

class NyoPbRequest;

namespace lumiaro {

/// The preferences over the room's request object, which its creator keeps alive.
class NyoPbRequestPreferencesGateway : public IPreferencesGateway {
public:
    explicit NyoPbRequestPreferencesGateway(NyoPbRequest* net);

    void fetchPreferences(FetchDone done) override;
    void commitPreferences(const QList<Preferences>& items, CommitDone done) override;

    /// The reason for a transport failure: "network_timeout" for the request layer's own code,
    /// "biz_error" for any other, empty for none.
    static QString transportReason(int code);

private:
    QPointer<NyoPbRequest> net_;
};

}
