#pragma once

#include <QLabel>

namespace lumiaro {

/// The strategy window's failure state: a text over the medium's place that offers to load it
/// again. It takes every release of the pointer on it; a left one asks for the retry.
class StrategyErrorCover : public QLabel {
    Q_OBJECT

public:
    explicit StrategyErrorCover(QWidget* parent);

    /// Shows the failure over `area` of the window, above its other children.
    void showOver(const QRect& area);

signals:
    void retryRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}
