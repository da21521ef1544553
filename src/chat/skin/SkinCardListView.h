#pragma once

#include <QListView>

#include <functional>

namespace lumiaro::botskin {

/// A list view that can take presses on some cards away from selection and clicks.
class SkinCardListView : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

    /// Whether a press on the card is swallowed.
    std::function<bool(const QModelIndex&)> pressFilter;
    /// Runs for a swallowed press.
    std::function<void(const QModelIndex&)> pressHandler;

protected:
    bool viewportEvent(QEvent* event) override;
};

}
