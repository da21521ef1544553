#pragma once

#include <QString>

#include <functional>

namespace lumiaro::vision {

/// One notification card of the consent: two buttons and a close.
struct ConsentCardData {
    QString title;
    QString text;
    QString firstButton;
    std::function<void()> onFirst;
    QString secondButton;
    std::function<void()> onSecond;
    /// `byUser` is false when the card was replaced by another one or taken away.
    std::function<void(bool byUser)> onClose;
};

/// Shows the cards; a card shown replaces the one before it. GUI thread.
class ConsentCards {
public:
    virtual ~ConsentCards() = default;
    virtual void show(ConsentCardData card) = 0;
};

}
