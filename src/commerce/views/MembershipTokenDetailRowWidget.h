#pragma once

#include <QWidget>

class QLabel;

/// One energy batch of the energy detail: the amount with the energy badge, and the expiry date.
class MembershipTokenDetailRowWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSmallestFont = 10;
    static constexpr const char* kBadge = ":/Lumiaro/resources/icon_membership_token_badge.png";

    MembershipTokenDetailRowWidget(const QString& amount, const QString& expiry, QWidget* parent);

    /// Every length already scaled; the amount's font shrinks until it fits its column.
    void applyLayout(int rowHeight, int iconSize, int columnWidth, int firstX, int secondX,
                     const QFont& font, int dividerThickness);

    QLabel* amountLabel() const { return m_amount; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* expiryLabel() const { return m_expiry; }
    QWidget* divider() const { return m_divider; }

private:
    QLabel* m_amount;
    QLabel* m_icon;
    QLabel* m_expiry;
    QWidget* m_divider;
};
