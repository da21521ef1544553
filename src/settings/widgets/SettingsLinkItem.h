#pragma once

#include "settings/widgets/SettingsRow.h"

class QBoxLayout;
class QLabel;

namespace lumiaro {

/// A settings row with a title, a wrapped description and an arrow; a press anywhere opens its
/// sub-page.
class SettingsLinkItem : public SettingsRow {
    Q_OBJECT
public:
    SettingsLinkItem(const QString& title, const QString& description, QWidget* parent = nullptr);

    void applyScale(double scale);
    int preferredHeight(int width) const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_arrow;
    QBoxLayout* m_texts;
};

}
