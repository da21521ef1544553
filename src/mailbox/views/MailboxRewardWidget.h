#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

/// The attachment of a reward message: a title strip, then the rewards as tiles in two columns
/// with a thin line between the columns.
class MailboxRewardWidget : public QWidget {
    Q_OBJECT
public:
    struct RewardItem {
        QString iconUrl;
        QString validPeriod;
        QString goodsName;
        QString countText;
    };

    explicit MailboxRewardWidget(QWidget* parent = nullptr);

    void setRewards(const QList<RewardItem>& items);
    QList<QWidget*> tiles() const { return m_tiles; }
    bool hasSeparator() const { return m_separator; }
    int separatorTop() const { return m_separatorTop; }
    int separatorBottom() const { return m_separatorBottom; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QList<RewardItem> m_items;
    QList<QWidget*> m_tiles;
    QLabel* m_titleImage;
    QLabel* m_title;
    QWidget* m_rule;
    bool m_separator = false;
    int m_separatorX = 0;
    int m_separatorTop = 0;
    int m_separatorBottom = 0;
    int m_contentHeight = 0;
};
