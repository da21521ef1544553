/*
 * Declares a button that loads both of its pictures once and swaps them on hover.
 */
#pragma once

#include <QPixmap>
#include <QPushButton>

/// The membership page's image button that opens the records.
class MembershipConsumeRecordButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr const char* kNormal =
        ":/Lumiaro/resources/icon_membership_consume_record_normal.png";
    static constexpr const char* kHover =
        ":/Lumiaro/resources/icon_membership_consume_record_hover.png";

    explicit MembershipConsumeRecordButton(QWidget* parent);

    // Sets the fixed size from the current scale; the constructor calls it once, later changes of
    // scale need another call.
    void applyScale();
    bool isHovered() const { return m_isHovered; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_hover;
    // Kept by the enter and leave events and read in paintEvent() to choose the picture.
    bool m_isHovered = false;
};
