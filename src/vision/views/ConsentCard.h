#pragma once

#include "vision/consent/ConsentCards.h"

#include <QPointer>
#include <QWidget>

namespace lumiaro::vision {

/// The card itself: a small panel at the bottom right of the screen, above other windows.
class ConsentCard : public QWidget {
    Q_OBJECT

public:
    explicit ConsentCard(ConsentCardData data);
    ~ConsentCard() override;

    /// Closes without an answer, as when another card takes its place.
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(const std::function<void()>& callback);
    void finish(bool byUser);

    ConsentCardData m_data;
    bool m_finished = false;
};

/// The cards as the program shows them, one at a time.
class ConsentCardsOnScreen : public ConsentCards {
public:
    ~ConsentCardsOnScreen() override;
    void show(ConsentCardData card) override;
    ConsentCard* current() const { return m_card; }

private:
    QPointer<ConsentCard> m_card;
};

}
