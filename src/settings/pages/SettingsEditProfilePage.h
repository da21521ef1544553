#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumiaro {

class GenderComboButton;
class GenderMenuPopup;
class TightCenterLabel;

/// The profile editor of the settings: the user's display name and gender, saved to the server.
class SettingsEditProfilePage : public QWidget {
    Q_OBJECT
public:
    /// Parentless: the settings dialog takes it. Reads the signed-in user once.
    SettingsEditProfilePage();

    QLineEdit* nameField() const { return m_nameField; }
    GenderComboButton* genderButton() const { return m_genderButton; }
    QString genderText() const;
    GenderMenuPopup* genderPopup() const { return m_popup; }
    QPushButton* saveButton() const { return m_saveButton; }
    QWidget* card() const { return m_card; }

    /// The gender code of a drop-down text: 1 "男", 2 "女", anything else 0.
    static int genderOfText(const QString& text);
    static QString textOfGender(int gender);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void initUI();
    void onSaveClicked();

    QWidget* m_card = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameField = nullptr;
    QWidget* m_divider = nullptr;
    QLabel* m_genderLabel = nullptr;
    GenderComboButton* m_genderButton = nullptr;
    TightCenterLabel* m_genderText = nullptr;
    QLabel* m_genderArrow = nullptr;
    QHBoxLayout* m_genderRow = nullptr;
    GenderMenuPopup* m_popup = nullptr;
    QPushButton* m_saveButton = nullptr;
    /// The name as the server has it, which the field must not cut.
    QString m_originalName;
};

}
