#pragma once

#include <QWidget>

class QLabel;

/// The detail's one action, drawn as a picture: claim the rewards, claimed, or open the link.
/// Its owner sets the state, whether it takes clicks, the hover and the cursor, then calls
/// `refreshImage`.
class MailboxActionButtonWidget : public QWidget {
    Q_OBJECT
public:
    enum class ActionState { Claim = 0, Claimed = 1, Goto = 2 };

    explicit MailboxActionButtonWidget(QWidget* parent = nullptr);

    ActionState state = ActionState::Claim;
    bool hovered = false;
    bool clickable = true;

    void refreshImage();
    QString imagePath() const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_image;
};
