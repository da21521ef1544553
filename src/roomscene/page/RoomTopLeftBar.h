#pragma once

#include <QIcon>
#include <QObject>

class QPushButton;
class QWidget;

namespace lumiaro::roomscene {

/// The setting, feedback and mailbox buttons over the scene's top-left corner: native buttons, so
/// that they follow a live resize while the scene is frozen. They swap to their hover pictures
/// themselves; the mailbox has a pair with a red dot.
class RoomTopLeftBar : public QObject {
    Q_OBJECT
public:
    /// The buttons' size, top and left margin and gap in design pixels, as the scene's own.
    static constexpr int kIconSize = 47;
    static constexpr int kStart = 27;
    static constexpr int kGap = 16;

    /// The buttons are children of `parent`, and so is the bar.
    explicit RoomTopLeftBar(QWidget* parent);

    QPushButton* settingButton() const { return m_setting; }
    QPushButton* feedbackButton() const { return m_feedback; }
    QPushButton* mailboxButton() const { return m_mailbox; }
    bool redDot() const { return m_redDot; }
    /// Changes the mailbox button's picture to the one with or without a dot.
    void setRedDot(bool redDot);
    /// Lays the buttons out at the parent's design scale and raises them.
    void layout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const QString& accessibleName);
    const QIcon& mailboxIcon(bool hovered) const;

    QWidget* m_parent;
    QPushButton* m_setting;
    QPushButton* m_feedback;
    QPushButton* m_mailbox;
    QIcon m_settingNormal;
    QIcon m_settingHover;
    QIcon m_feedbackNormal;
    QIcon m_feedbackHover;
    QIcon m_mailNormal;
    QIcon m_mailHover;
    QIcon m_mailDotNormal;
    QIcon m_mailDotHover;
    bool m_redDot = false;
};

}
