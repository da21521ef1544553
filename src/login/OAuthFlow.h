#pragma once

#include <QString>
#include <QUrl>

#include <string>

namespace lumiaro::login {

/// The two messengers whose web sign-in ends in a one-time code for the server.
enum class Messenger { YQ, Parlex };

/// Where a messenger's sign-in starts and where it sends the browser back to, from services.json.
struct OAuthEndpoints {
    QUrl authorizePage;
    QString clientId;
    /// The product site's address that the messenger redirects to with the code.
    QUrl redirect;
};

/// The endpoints of `messenger` as the service settings name them; empty addresses when absent.
OAuthEndpoints endpointsFor(Messenger messenger);

/// Empty when services.json names everything a sign-in through `messenger` needs (its page, its
/// client id and the product site it returns to); else a sentence that names what is missing.
std::string missingSettings(Messenger messenger);

/// A fresh state for one sign-in: a random 64-bit number in lower-case hex.
QString drawState();

/// The messenger's sign-in page for `state`. YQ takes the redirect address as it is, Parlex
/// percent-encoded in full.
QUrl authorizationUrl(Messenger messenger, const OAuthEndpoints& endpoints, const QString& state);

/// `url` without its "code" item, so that a one-time code never reaches a log.
QString urlForLog(const QUrl& url);

/// What one address reported by the web view means for a running sign-in.
struct RedirectVerdict {
    enum class Kind {
        ElsewhereStill, ///< Another host: the user is still on the messenger's pages.
        NoCode, ///< The product site without a code, e.g. the user refused.
        StateMismatch, ///< A code, but not for the state this sign-in drew.
        Accepted, ///< A code for this sign-in.
    };
    Kind kind = Kind::ElsewhereStill;
    QString code;
    QString state;
};

/// `url` judged against the product site's host and the state that the sign-in expects. The
/// host is compared exactly, after the URL's own normalisation.
RedirectVerdict judgeRedirect(const QUrl& url, const QString& productHost,
                              const QString& expectedState);

}
