#pragma once

#include <QWidget>

class QPushButton;
class QToolButton;

enum class BotGender { Female = 0, Male = 1 };

/// The gender strip in the selection window's top-left corner. Only the female characters can
/// be chosen for now: the male button says so.
class BotFiltrateWidget : public QWidget {
    Q_OBJECT
public:
    explicit BotFiltrateWidget(QWidget* parent = nullptr);

    BotGender gender() const { return m_gender; }
    void setGender(BotGender gender);
    /// Sizes the strip and its buttons for the window's scale.
    void relayoutFilter();

    QPushButton* femaleButton() const { return m_female; }
    QPushButton* maleButton() const { return m_male; }

signals:
    void genderChanged(BotGender gender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* makeGenderButton();
    void applyButtonIcons();

    QToolButton* m_icon;
    QPushButton* m_female;
    QPushButton* m_male;
    bool m_femaleHovered = false;
    bool m_maleHovered = false;
    BotGender m_gender = BotGender::Female;
};
