/*
 * Declares a bubble that setContent() fills and updateLayout() then places and sizes, with
 * accessors that lend out its labels while the bubble keeps owning them.
 */
#pragma once

#include "commerce/CommerceTypes.h"
#include "commerce/views/BalanceBubbleFrame.h"

#include <QList>

#include <functional>
#include <vector>

class ClickableLabel;
class QLabel;

/// The energy chip's bubble: the first two energy batches with their expiry dates, the server's
/// description, and a "详情" link that opens the energy detail.
class TokenHoverBubbleWidget : public BalanceBubbleFrame {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 2;
    static constexpr const char* kDetailArrow =
        ":/Lumiaro/resources/icon_membership_token_bubble_detail_arrow.png";

    explicit TokenHoverBubbleWidget(QWidget* parent);

    void setContent(const std::vector<commerce::TokenBatch>& batches, const QString& description);
    void updateLayout(const QWidget* scaleSource);
    // Replaces the earlier handler; with an empty one, clicks do nothing.
    void setDetailHandler(std::function<void()> handler) { m_detailHandler = std::move(handler); }

    int rowCount() const { return m_rowCount; }
    // The next setContent() deletes these labels, so pointers taken from either list must not be
    // kept across it.
    const QList<QLabel*>& amountLabels() const { return m_amountLabels; }
    const QList<QLabel*>& expiryLabels() const { return m_expiryLabels; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    ClickableLabel* detailLink() const { return m_detailLink; }
    ClickableLabel* detailArrow() const { return m_detailArrow; }

private:
    void runDetailHandler();

    // Between 0 and kMaxRows, and equal to the length of both label lists once setContent()
    // returns.
    int m_rowCount = 0;
    QString m_description;
    QLabel* m_energyHeader;
    QLabel* m_expiryHeader;
    QList<QLabel*> m_amountLabels;
    QList<QLabel*> m_expiryLabels;
    QLabel* m_descriptionLabel;
    ClickableLabel* m_detailLink;
    ClickableLabel* m_detailArrow;
    std::function<void()> m_detailHandler;
};
