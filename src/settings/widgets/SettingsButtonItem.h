#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace lumiaro {

/// A settings row with a title, a wrapped description and a push button at its right.
class SettingsButtonItem : public QWidget {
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
    QLabel* m_title;
    QLabel* m_description;
    QPushButton* m_button;
    QBoxLayout* m_layout;
    QBoxLayout* m_texts;
    double m_scale = 1.0;
};

}
