#pragma once

#include "ui/controls/BotHoverButton.h"

#include <QIcon>

/// A hover button with a second picture for its selected state.
class BotSelectButton : public BotHoverButton {
    Q_OBJECT
public:
    explicit BotSelectButton(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setNormalIcon(const QIcon& icon);
    void setSelectedIcon(const QIcon& icon);

private:
    /// The selected icon while selected and there is one; the normal icon otherwise.
    void applyIcon();

    bool m_selected = false;
    QIcon m_normalIcon;
    QIcon m_selectedIcon;
};
