/*
 * Renders item text through a QTextDocument built afresh for each call. paint, sizeHint and
 * anchorAt let initStyleOption fill a copy of the option and then lay the document out with the
 * same helper. paint and anchorAt also share the text rectangle, which is what makes a click land
 * on the link that is seen there. editorEvent uses anchorAt to turn mouse releases into opened
 * links and mouse moves into a cursor shape.
 */
#include "chat/bubbles/RichTextDelegate.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

namespace lumiaro {
namespace {

constexpr int kIconGap = 4;
// Wrapping width for sizeHint when the option's rectangle has no width.
constexpr int kWidthWithoutRect = 300;

const QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// Needs an option already filled by initStyleOption: its icon decides whether the text starts
// kIconGap beyond the decoration or at the item's left edge.
QRect textRect(const QStyleOptionViewItem& option)
{
    QRect rect = option.rect;
    if (!option.icon.isNull()) {
        const QRect decoration = styleOf(option)->subElementRect(QStyle::SE_ItemViewItemDecoration,
                                                                 &option, option.widget);
        rect.setLeft(decoration.right() + kIconGap);
    }
    return rect;
}

void fill(QTextDocument& document, const QStyleOptionViewItem& option, double textWidth)
{
    document.setDefaultFont(option.font);
    document.setHtml(option.text);
    document.setTextWidth(textWidth);
}

}

RichTextDelegate::RichTextDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void RichTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    painter->save();
    const QStyle* style = styleOf(item);
    // Draws the item's background, such as the selection, so it must come before icon and text.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, item.widget);
    if (!item.icon.isNull()) {
        const QRect decoration =
            style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, item.widget);
        item.icon.paint(painter, decoration, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    const QRect area = textRect(item);
    QTextDocument document;
    fill(document, item, area.width());
    painter->translate(area.topLeft());
    document.drawContents(painter, QRectF(0, 0, area.width(), area.height()));
    painter->restore();
}

QSize RichTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QTextDocument document;
    fill(document, item, item.rect.width() > 0 ? item.rect.width() : kWidthWithoutRect);
    const int iconWidth = item.icon.isNull() ? 0 : item.decorationSize.width() + kIconGap;
    // idealWidth is the width the wrapped text really uses, so a short text does not claim the
    // whole wrapping width; the height never falls below the decoration's.
    return {iconWidth + int(document.idealWidth()),
            std::max(int(document.size().height()), item.decorationSize.height())};
}

QString RichTextDelegate::anchorAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QPoint& pos) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QRect area = textRect(item);
    QTextDocument document;
    fill(document, item, area.width());
    return document.documentLayout()->anchorAt(QPointF(pos - area.topLeft()));
}

bool RichTextDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (const QString anchor = anchorAt(option, index, pos); !anchor.isEmpty()) {
            QDesktopServices::openUrl(QUrl(anchor));
            // True tells the view that the event is used up; the base class does not see this
            // release.
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        // Moves without a pressed button reach a widget only while its mouse tracking is on.
        if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget))) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            view->setCursor(anchorAt(option, index, pos).isEmpty() ? Qt::ArrowCursor
                                                                   : Qt::PointingHandCursor);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace lumiaro
