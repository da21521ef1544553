#pragma once

#include <QStyledItemDelegate>

namespace lumiaro {

/// Paints and measures an item's display text as HTML, opens a clicked link with the system and
/// shows the pointing hand over links.
class RichTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RichTextDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /// The address of the link under `pos`; empty when none.
    QString anchorAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                     const QPoint& pos) const;
};

} // namespace lumiaro
