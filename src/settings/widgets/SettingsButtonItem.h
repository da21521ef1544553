#pragma once

#include "settings/widgets/SettingsRow.h"

class QBoxLayout;
class QPushButton;

namespace lumiaro {

/// A settings row with a title, a wrapped description and a push button at its right.
class SettingsButtonItem : public SettingsRow {
    Q_OBJECT
public:
    SettingsButtonItem(const QString& title, const QString& description, const QString& buttonText,
                       QWidget* parent = nullptr);

    void applyScale(double scale);
    int preferredHeight(int width) const;
    QPushButton* button() const { return m_button; }

signals:
    void buttonClicked();

private:
    QPushButton* m_button;
    QBoxLayout* m_texts;
};

}
