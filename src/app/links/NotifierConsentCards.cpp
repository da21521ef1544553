#include "app/links/NotifierConsentCards.h"

#include "float/notify/DesktopNotification.h"
#include "float/notify/DesktopNotifier.h"

#include <memory>

namespace lumiaro {

namespace {

/// Stays until the user answers or closes it, or another card takes its place.
constexpr int kUntilAnswered = 0;

}

NotifierConsentCards::NotifierConsentCards(DesktopNotifier& notifier)
    : m_notifier(notifier)
{
}

NotifierConsentCards::~NotifierConsentCards()
{
    // A card still shown has nobody left to answer: it goes without a word.
    if (!m_card)
        return;
    DesktopNotificationData data = m_card->data();
    data.onCancel = {};
    data.onConfirm = {};
    data.onClosed = {};
    m_card->setData(data);
    m_card->dismiss();
}

void NotifierConsentCards::show(vision::ConsentCardData card)
{
    // The card the record belongs to, known once the notifier has made it.
    auto shown = std::make_shared<QPointer<DesktopNotification>>();
    DesktopNotificationData data;
    data.title = card.title;
    data.text = card.text;
    data.pushMsgType = DesktopNotificationData::kScreenShare;
    data.cancelText = card.firstButton;
    data.onCancel = card.onFirst;
    data.confirmText = card.secondButton;
    data.onConfirm = card.onSecond;
    if (const auto onClose = card.onClose) {
        const QPointer<DesktopNotifier> notifier(&m_notifier);
        data.onClosed = [onClose, notifier, shown] {
            // A card pushed away by a newer one is no longer the notifier's own when it has slid
            // out; one the user or its display time closed still is.
            const bool byUser = notifier && *shown && notifier->currentCard() == shown->data();
            onClose(byUser);
        };
    }
    m_notifier.showCard(data, kUntilAnswered);
    *shown = m_notifier.currentCard();
    m_card = *shown;
}

DesktopNotification* NotifierConsentCards::current() const
{
    return m_card && !m_card->dismissing() ? m_card.data() : nullptr;
}

}
