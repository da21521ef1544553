#pragma once

#include <QMargins>
#include <QSize>

namespace lumiaro {

/// The lengths of the strategy window's two bars at a content scale (window width / 700), each
/// rounded half away from zero from its length at scale 1.
struct StrategyBarLayout {
    /// The action bar: the drag and close buttons side by side, centred in a pill.
    int button = 1;
    QSize action;
    int actionSpacing = 0;
    QMargins actionMargins;
    double actionRadius = 0;
    /// The bottom bar: the playback controls, a separator and the automatic-opening switch.
    int bottomHeight = 1;
    int bottomSide = 0;
    int spacerBefore = 0;
    int spacerAfter = 0;
    QSize separator;
    int switchMargin = 0;
    int switchSpacing = 0;
    int switchMinHeight = 1;
    int check = 1;
    int labelFont = 1;
    int labelPadding = 1;
    /// The pixel size of the failure text and of the image page's texts.
    int textFont = 1;

    static StrategyBarLayout at(double scale);
    /// The action bar's distance from the window's top-right corner, for a window `width` wide.
    static int actionInset(int width);
};

/// Which bars show over the window. The playback controls show over a video while the pointer is
/// over the window or it loads; over an image only while the pointer is over it and nothing
/// loads; the action bar whenever one of the two holds. Neither shows over a hidden window or
/// while a corner is dragged.
struct StrategyBarsShown {
    bool bottom = false;
    bool action = false;

    struct Window {
        bool shown = false;
        bool sizing = false;
        bool video = false;
        bool image = false;
        bool hovered = false;
        bool loading = false;
    };
    static StrategyBarsShown of(const Window& window);

    bool operator==(const StrategyBarsShown&) const = default;
};

}
