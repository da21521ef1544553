#pragma once

#include <QListView>

namespace lumiaro {

/// The chat page's list of messages. The right button is kept for the message menu: its presses
/// neither select nor activate a row.
class ChatMessageListView : public QListView {
public:
    using QListView::QListView;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}
