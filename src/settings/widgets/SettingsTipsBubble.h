#pragma once

#include "settings/widgets/SettingsGuideContent.h"

class QLabel;

namespace lumiaro {

/// The buddy-play usage guide: how to set the game's window mode, with two pictures.
class SettingsTipsBubble : public SettingsGuideContent {
    Q_OBJECT
public:
    explicit SettingsTipsBubble(QWidget* parent = nullptr);

    QSize contentSize(double scale) const override;
    void applyScale(double scale) override;

private:
    QWidget* m_bubble;
    QLabel* m_text;
    QLabel* m_firstImage;
    QLabel* m_secondImage;
    double m_scale = 1.0;
};

}
