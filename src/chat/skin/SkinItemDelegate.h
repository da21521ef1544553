/*
 * Declares a delegate whose layout rests on one scale and on the pixel ratio of the device painted
 * last.
 */
#pragma once

#include <QStyledItemDelegate>

namespace lumiaro::botskin {

struct SkinItem;

/// Paints a skin card: its picture, the name strip, and the marks of its state.
class SkinItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Card size and corner radius before scaling; the positions in the .cpp are measured on this
    // card.
    static constexpr int kCardWidth = 240;
    static constexpr int kCardHeight = 160;
    static constexpr int kRadius = 10;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Zero or a negative scale becomes 1, so a card never shrinks to nothing through a bad factor.
    void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }
    double scale() const { return scale_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int px(double length) const;
    // Pixels per design unit at which bundled pictures are loaded.
    double resourceRatio() const;
    void drawThumbnail(QPainter* painter, const QRect& rect, const QModelIndex& index,
                       const SkinItem& item) const;
    void drawNameBar(QPainter* painter, const QRect& rect, const SkinItem& item,
                     bool applied) const;
    // Call after drawNameBar, whose font it resizes; the same holds for drawCountdown.
    void drawPriceTag(QPainter* painter, const QRect& rect, const SkinItem& item) const;
    void drawLock(QPainter* painter, const QRect& rect) const;
    void drawCountdown(QPainter* painter, const QRect& rect, const SkinItem& item) const;
    void drawAppliedBadge(QPainter* painter, const QRect& rect) const;

    double scale_ = 1.0;
    // Mutable because paint() is const yet has to refresh it for the helpers.
    mutable double devicePixelRatio_ = 1.0;
};

}
