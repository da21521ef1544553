#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

/// The strip in the membership page's title row: the nickname, a badge lit for members, and for
/// members a second line with the expiry. It sizes itself from its content; the page feeds it.
class MembershipUserInfoBar : public QWidget {
public:
    explicit MembershipUserInfoBar(QWidget* parent = nullptr);

    void setNickname(const QString& nickname);
    void setVipActive(bool active);
    void setExpireText(const QString& text);
    bool vipActive() const { return m_vipActive; }

    /// Fonts, texts, children and the fixed size for the window's scale and the state.
    void updateLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_nicknameLabel;
    QLabel* m_badgeLabel;
    QLabel* m_expiryLabel;
    QString m_nickname = QStringLiteral("名称");
    bool m_vipActive = false;
    QPixmap m_activeBadge;
    QPixmap m_inactiveBadge;
};
