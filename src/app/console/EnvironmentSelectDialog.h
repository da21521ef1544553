#pragma once

#include "core/environment/EnvironmentManager.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QList>

#include <functional>

class QLabel;
class QPushButton;

namespace lumiaro {

/// The testers' choice of server environment over a window: a drop-down of the three, a hint
/// when the choice is where the program already is, and a confirm that only a different choice
/// enables. It deletes itself when it closes.
class EnvironmentSelectDialog : public OverlayDialog {
    Q_OBJECT
public:
    using Confirm = std::function<void(EnvironmentManager::Environment)>;

    EnvironmentSelectDialog(int current, QWidget* parent);

    /// Runs once, after the dialog closed, with the environment confirmed.
    void setConfirmCallback(Confirm confirm);

    QWidget* panel() const { return m_panel; }
    /// The drop-down: the button that opens it, the menu and its items in the order of the
    /// environments' numbers.
    QPushButton* targetButton() const { return m_targetButton; }
    QWidget* menu() const { return m_menuContainer; }
    const QList<QPushButton*>& items() const { return m_items; }
    QLabel* hintLabel() const { return m_hintLabel; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* confirmButton() const { return m_confirmButton; }
    int selectedIndex() const { return m_selectedIndex; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    /// While the menu is open it watches the whole application: a press beside the menu closes
    /// it, and the keys move through its items.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    QPushButton* buildTargetButton();
    QLayout* buildButtonRow();
    void buildMenu();
    void select(int index);
    void toggleMenu();
    void openMenu();
    void hideMenu();
    bool filterMenuEvent(QObject* watched, QEvent* event);
    void confirm();

    int m_current = 0;
    QWidget* m_panel = nullptr;
    QWidget* m_menuContainer = nullptr;
    QWidget* m_menuSurface = nullptr;
    QPushButton* m_targetButton = nullptr;
    QList<QPushButton*> m_items;
    QLabel* m_hintLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_confirmButton = nullptr;
    int m_selectedIndex = 0;
    Confirm m_confirm;
};

}
