#pragma once

#include "commerce/CommerceTypes.h"
#include "commerce/views/BalanceBubbleFrame.h"

#include <QList>

#include <vector>

class QLabel;

/// The coin chip's bubble: one coloured line per item the server sends, then its description.
class CoinHoverBubbleWidget : public BalanceBubbleFrame {
    Q_OBJECT

public:
    explicit CoinHoverBubbleWidget(QWidget* parent);

    void setContent(const std::vector<commerce::CoinBubbleItem>& items, const QString& description);
    void updateLayout(const QWidget* scaleSource);

    const QList<QLabel*>& itemLabels() const { return m_itemLabels; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }

    /// The rich text of one item's line.
    static QString itemText(const commerce::CoinBubbleItem& item, const QString& fontFamily);

private:
    QList<QLabel*> m_itemLabels;
    QLabel* m_descriptionLabel = nullptr;
};
