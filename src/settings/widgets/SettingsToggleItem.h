#pragma once

#include "settings/widgets/SettingsRow.h"

class QSpacerItem;
class ToggleSwitch;

namespace lumiaro {

/// A settings row with a title, a wrapped description and an on/off switch at its right.
class SettingsToggleItem : public SettingsRow {
    Q_OBJECT
public:
    SettingsToggleItem(const QString& title, const QString& description, QWidget* parent = nullptr);

    /// A scale that is not positive is ignored.
    void applyScale(double scale);
    /// The height the row needs at `width`; 0 for a width below 1.
    int preferredHeight(int width) const;
    /// Pages set its first state.
    ToggleSwitch* switchWidget() const { return m_switch; }

signals:
    void toggled(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void positionSwitch();

    ToggleSwitch* m_switch;
    QSpacerItem* m_spacer;
};

}
