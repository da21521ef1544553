#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace lumiaro::chatpage {

/// The chat page's layout trace, at debug level: each resize with the page's geometry, its screen
/// and its scale, and each placing of the input and of the games card, so that a layout that went
/// wrong on a user's display can be read back from the log.
class LayoutTrace {
public:
    /// Traces `page`, which outlives the trace.
    explicit LayoutTrace(const QWidget& page);

    void resized(QSize oldSize, QSize newSize) const;
    /// The input was placed at `input`, in the page, at `scale`.
    void inputPlaced(double scale, QRect input) const;
    /// The games card was placed at `card`, in the page, at `scale`.
    void gamesCardPlaced(double scale, QRect card) const;

private:
    const QWidget& m_page;
};

}
