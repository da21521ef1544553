/*
 * Declares a card whose layout is redone as a whole on every resize and scale change, with
 * pointers to child widgets that Qt's parent chain deletes.
 */
#pragma once

#include "chat/linking/BotStepCard.h"
#include "ui/text/ElideLabel.h"

#include <QPixmap>

class QLabel;

/// The signed-in user's avatar and name: the account that is already connected.
class BotAccountCard : public BotStepCard {
    Q_OBJECT
public:
    explicit BotAccountCard(QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }

protected:
    void onScaleChanged() override { relayout(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void initAvatar();
    void updateAvatar();
    void relayout();

    QWidget* m_inner;
    QLabel* m_avatar;
    // The uncropped picture, kept so that a new size is cut from the source.
    QPixmap m_avatarSource;
    ElideLabel* m_name;
    QString m_avatarUrl;
};
