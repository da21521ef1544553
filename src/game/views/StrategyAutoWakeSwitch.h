#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace lumiaro {

class PlayMediaUrlService;
struct StrategyBarLayout;

/// The strategy window's automatic-opening switch, a picture box and its caption "自动唤起" at
/// the end of the bottom bar. A click turns the setting of the pending media over, whatever the
/// box showed, and the box then shows the setting.
class StrategyAutoWakeSwitch : public QWidget {
    Q_OBJECT

public:
    /// `media` holds the setting and must outlive the switch.
    StrategyAutoWakeSwitch(PlayMediaUrlService& media, QWidget* parent);

    QCheckBox* check() const { return m_check; }
    /// Sizes the box, its caption and their spacing after the bar's lengths at a scale.
    void applyLayout(const StrategyBarLayout& bars);

private:
    PlayMediaUrlService& m_media;
    QCheckBox* m_check = nullptr;
    QLabel* m_label = nullptr;
};

}
