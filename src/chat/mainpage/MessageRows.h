#pragma once

#include <QModelIndex>

class QAbstractItemView;

namespace lumiaro::chatpage {

/// The view shows the message model through a filter; signals of the message model name its own
/// rows. These translate between the two, and answer an invalid index for a row the view hides.
QModelIndex viewIndexForSourceRow(const QAbstractItemView& view, const QAbstractItemModel& source,
                                  int sourceRow);
/// The source row of a view index, or -1.
int sourceRowForViewIndex(const QAbstractItemView& view, const QModelIndex& viewIndex);
/// The row with that element id in `source`, or -1.
int sourceRowForElementId(const QAbstractItemModel& source, qint64 elementMsgId);

}
