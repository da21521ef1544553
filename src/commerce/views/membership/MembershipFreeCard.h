#pragma once

#include <QPixmap>
#include <QWidget>

#include <cstdint>

class CommerceService;

namespace commerce {
struct MonthlyGoodsInfo;
}

/// The free plan's card beside the paid ones: its picture, a placeholder until that has loaded.
class MembershipFreeCard : public QWidget {
public:
    /// Reports through `service`, which outlives the card.
    MembershipFreeCard(const CommerceService& service, int fromId, QWidget* parent);

    /// Shows the placeholder, then the plan's picture when it arrives; null for no plan.
    void setGoodsInfo(const commerce::MonthlyGoodsInfo* info);
    bool showsPlaceholder() const { return m_showsPlaceholder; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap scaledPicture() const;

    QPixmap m_placeholder;
    QPixmap m_pixmap;
    bool m_showsPlaceholder = true;
    std::uint64_t m_loadGeneration = 0;
};
