#pragma once

#include "core/config/UserConfig.h"

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace lumiaro {

namespace botskin {
class RoundedCornerLabel;
}

class MainPetContainer;
class PetSwitchCard;

/// The chat page's side panel of the desktop pet: the switch that calls the pet onto the desktop,
/// the choice of its style and a hint on resizing it. While shown it reports presses anywhere
/// else in the program, so that the page can close it. It is made hidden: its background picture
/// is decoded on a worker meanwhile and set when the panel is first shown.
class MainPetPanel : public QWidget {
    Q_OBJECT
public:
    explicit MainPetPanel(QWidget* parent = nullptr);

    /// Before showing and whenever the page changes size.
    void relayout();
    /// Follows a change made elsewhere: no petSwitchToggled.
    void setPetSwitchChecked(bool checked);
    /// The style choice that the page makes for the panel's agent.
    void setStyleContainer(MainPetContainer* container);
    MainPetContainer* styleContainer() const { return m_container; }
    PetSwitchCard* switchCard() const { return m_switchCard; }

signals:
    void petSwitchToggled(bool checked);
    void styleSelected(UserConfig::PetStyle style);
    void outsideClicked(QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setupBackground();
    void placeSwitchCard();
    void createTip();
    void placeTip();

    botskin::RoundedCornerLabel* m_background = nullptr;
    QFuture<QImage> m_backgroundDecoding;
    QPixmap m_backgroundPicture;
    PetSwitchCard* m_switchCard = nullptr;
    MainPetContainer* m_container = nullptr;
    QWidget* m_tipContainer = nullptr;
    QLabel* m_tipIcon = nullptr;
    QLabel* m_tipText = nullptr;
    quint64 m_lastPressTime = 0;
    QPoint m_lastPressAt;
};

}
