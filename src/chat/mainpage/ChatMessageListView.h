#pragma once

#include <QListView>

namespace lumiaro {

/// The chat page's list of messages. The right button is kept for the message menu: its presses
/// neither select nor activate a row.
///
/// QListView lays every row out again after any change of data, which in a long conversation is
/// a measurement of every row for each streamed frame. Here a change that leaves each changed row
/// as high as it was laid out only repaints; one that changes a height is laid out as before.
class ChatMessageListView : public QListView {
public:
    using QListView::QListView;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    /// True when each row from `first` to `last` measures now as high as its place in the
    /// layout; false whenever that cannot be told.
    bool keepsRowHeights(int first, int last) const;
};

}
