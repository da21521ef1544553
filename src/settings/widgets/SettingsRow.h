#pragma once

#include <QBoxLayout>
#include <QWidget>

class QLabel;

namespace lumiaro {

/// What every settings row shares: its title and wrapped description, its rounded tint under
/// the object name it paints by, the scale its sizes follow, and its layout with the margin at
/// that scale. A row adds its control and lays them out.
class SettingsRow : public QWidget {
    Q_OBJECT
protected:
    /// `direction` lays out the row's own layout: the text column and the control side by side,
    /// or the texts one over the other.
    SettingsRow(const char* objectName, QBoxLayout::Direction direction, const QString& title,
                const QString& description, QWidget* parent);

    /// Takes `scale`, restyles the tint, the title and the description, and sets the layout's
    /// margin; false, and nothing changes, for a scale that is not positive.
    bool setRowScale(double scale);
    /// Takes `scale` alone, for a row that styles itself; false, and nothing changes, for a scale
    /// that is not positive.
    bool takeScale(double scale);
    QBoxLayout* rowLayout() const { return m_layout; }
    double scale() const { return m_scale; }
    /// The space between the row's edge and what it holds.
    int margin() const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    /// The title over the description, centred in the height: the text column of a row whose
    /// control sits beside it.
    QBoxLayout* makeTextColumn();
    int titleLineHeight() const;
    /// The description's height wrapped at `textWidth`, taken as at least 1.
    int descriptionHeight(int textWidth) const;

private:
    const char* m_objectName;
    QBoxLayout* m_layout;
    QLabel* m_title;
    QLabel* m_description;
    double m_scale = 1.0;
};

}
