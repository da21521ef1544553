#pragma once

#include "commerce/CommerceTypes.h"

#include <QLabel>
#include <QList>
#include <QPixmap>

#include <vector>

struct EnergyExchangeLook;

/// The energy exchange's frame of consumption rules: its title, then one row of what each scene
/// charges, the rules apart by thin lines. A rule with neither name nor value takes no room.
class EnergyRuleFrame : public QLabel {
    Q_OBJECT
public:
    explicit EnergyRuleFrame(QWidget* parent);

    /// Replaces the rows; a scene's icon comes in when it has loaded.
    void setRules(const std::vector<commerce::ConsumeRatiosInfos>& rules);
    /// Lays the title and the rows out inside the frame at `look`'s scale.
    void relayout(const EnergyExchangeLook& look);

private:
    struct Item {
        QLabel* icon = nullptr;
        QLabel* name = nullptr;
        QLabel* value = nullptr;
        QWidget* separator = nullptr;
    };

    QLabel* m_titleIcon = nullptr;
    QLabel* m_title = nullptr;
    QPixmap m_titleImage;
    QList<Item> m_items;
};
