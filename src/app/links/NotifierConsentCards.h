#pragma once

#include "vision/consent/ConsentCards.h"

#include <QPointer>

class DesktopNotification;
class DesktopNotifier;

namespace lumiaro {

/// The consent's cards as the desktop notifier's cards: the first answer on its left button, the
/// second on its right one, shown until the user acts. The notifier shows one card at a time, so
/// a consent card and any other notification replace each other. GUI thread.
class NotifierConsentCards : public vision::ConsentCards {
public:
    /// `notifier` outlives the cards.
    explicit NotifierConsentCards(DesktopNotifier& notifier);
    ~NotifierConsentCards() override;

    void show(vision::ConsentCardData card) override;
    /// The notifier's card that shows the consent card given last, while it shows.
    DesktopNotification* current() const;

private:
    DesktopNotifier& m_notifier;
    QPointer<DesktopNotification> m_card;
};

}
