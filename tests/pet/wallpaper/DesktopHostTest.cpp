/*
 * Checks the decisions about where a wallpaper video window goes on the Windows desktop, using
 * made-up handles and sizes in place of real windows. Tables of window layouts are fed to
 * chooseDesktopHost, and sizes around the coverage limit to selectSplitWorkerW. The last test
 * takes a description of a correctly embedded window, spoils one property at a time and expects
 * verifyEmbedded to notice.
 */
#include "pet/wallpaper/DesktopHost.h"

#include <gtest/gtest.h>

namespace {

using namespace lumiaro::botskin;

// Makes a handle from a plain number so that the tables stay readable; the numbers only need to
// differ within a case.
constexpr auto h(int n)
{
    return static_cast<WindowHandle>(n);
}

const QSize kMonitor(1920, 1080);

// A layer of full monitor size that carries an icon view, unlike emptyLayer, which has no view and
// clears the last flag.
WorkerWInfo iconLayer(int handle, int defView)
{
    return {h(handle), h(defView), 1920, 1080, true, true};
}

WorkerWInfo emptyLayer(int handle, int width = 1920, int height = 1080)
{
    return {h(handle), WindowHandle::none, width, height, true, false};
}

TEST(DesktopHostLayout, EachLayoutFindsItsHost)
{
    // The first three handles are the desktop, its nested layer and the icon view it holds
    // directly. A nested layer wins even when a suitable empty layer, 10, is present. The last
    // expected value is true where the video must share its host with the icons, as with host 8 or
    // host 1.
    const struct {
        const char* layout;
        DesktopWindows windows;
        DesktopHostInfo expected;
    } cases[] = {
        {"nested layer beside the icons",
         {h(1), h(2), h(3), {iconLayer(8, 9), emptyLayer(10)}, kMonitor},
         {h(2), h(3), DesktopHostKind::ProgmanNestedWorkerW, false}},
        {"split, empty layer below the icons",
         {h(1), {}, {}, {iconLayer(8, 9), emptyLayer(10)}, kMonitor},
         {h(10), h(9), DesktopHostKind::SplitWorkerW, false}},
        {"split, the only empty layer above the icons",
         {h(1), {}, {}, {emptyLayer(10), iconLayer(8, 9)}, kMonitor},
         {h(10), h(9), DesktopHostKind::SplitWorkerW, false}},
        {"split, an empty layer too small to be the wallpaper",
         {h(1), {}, {}, {iconLayer(8, 9), emptyLayer(10, 1500, 800)}, kMonitor},
         {h(8), h(9), DesktopHostKind::SplitWorkerW, true}},
        {"only the icon layer",
         {h(1), {}, {}, {iconLayer(8, 9)}, kMonitor},
         {h(8), h(9), DesktopHostKind::SplitWorkerW, true}},
        {"the desktop holds the icons directly",
         {h(1), {}, h(3), {}, kMonitor},
         {h(1), h(3), DesktopHostKind::ProgmanWithDefView, true}},
        {"a nested layer and no icons",
         {h(1), h(2), {}, {}, kMonitor},
         {h(2), WindowHandle::none, DesktopHostKind::ProgmanNestedWorkerW, false}},
        {"nothing to hold the video", {h(1), {}, {}, {emptyLayer(10, 100, 100)}, kMonitor}, {}},
        {"no desktop at all", {{}, h(2), h(3), {emptyLayer(10)}, kMonitor}, {}},
    };
    for (const auto& [layout, windows, expected] : cases) {
        // The verbose flag must not change the choice, so each layout runs with both values.
        for (const bool verbose : {true, false}) {
            const DesktopHostInfo found = chooseDesktopHost(windows, verbose);
            EXPECT_EQ(found.host, expected.host) << layout;
            EXPECT_EQ(found.defView, expected.defView) << layout;
            EXPECT_EQ(found.kind, expected.kind) << layout;
            EXPECT_EQ(found.siblingOfDefView, expected.siblingOfDefView) << layout;
        }
    }
}

TEST(DesktopHostLayout, WallpaperLayerMustCoverEightyPercentOfTheMonitor)
{
    // The limit applies to each side, not to the area: 0.8 * 1920 = 1536 and 0.8 * 1080 = 864 just
    // pass, although together they cover only 64 percent of the area. One pixel less in width
    // already fails.
    const struct {
        QSize layer;
        QSize monitor;
        bool chosen;
    } cases[] = {
        {{1536, 864}, {1920, 1080}, true},
        {{1535, 864}, {1920, 1080}, false},
        {{1500, 800}, {1920, 1080}, false},
        // An unknown monitor: any layer with an area will do.
        {{10, 10}, {}, true},
        {{0, 10}, {}, false},
    };
    for (const auto& [layer, monitor, chosen] : cases) {
        const SplitWorkerWChoice choice =
            selectSplitWorkerW({emptyLayer(10, layer.width(), layer.height())}, monitor);
        EXPECT_EQ(choice.wallpaperLayer == h(10), chosen) << layer.width() << "x" << layer.height();
        // A layer rejected for its size is still counted in the total.
        EXPECT_EQ(choice.total, 1);
        EXPECT_EQ(choice.iconLayer, WindowHandle::none);
    }
}

TEST(DesktopHostLayout, EmbeddedWindowPassesOnlyWhenEveryCheckHolds)
{
    // The baseline has to pass by itself, otherwise the failing cases below would prove nothing.
    platform::EmbeddedWindowState good;
    good.exists = true;
    good.parent = h(1);
    good.partOfDesktop = true;
    good.shown = true;
    good.visible = true;
    good.hostVisible = true;
    good.geometry = QRect(0, 0, 1920, 1080);
    good.hostGeometry = QRect(0, 0, 1920, 1080);
    EXPECT_TRUE(verifyEmbedded(good, h(5), h(1), kMonitor));

    const struct {
        const char* fault;
        // Lambdas without captures convert to this plain function pointer, which lets the table
        // hold one small change per row.
        void (*spoil)(platform::EmbeddedWindowState&);
        bool passes;
    } cases[] = {
        {"gone", [](auto& s) { s.exists = false; }, false},
        {"another parent", [](auto& s) { s.parent = h(7); }, false},
        {"an ordinary window", [](auto& s) { s.partOfDesktop = false; }, false},
        {"not shown", [](auto& s) { s.shown = false; }, false},
        {"host narrower than half the monitor", [](auto& s) { s.hostGeometry.setWidth(900); },
         false},
        {"window of one pixel", [](auto& s) { s.geometry.setHeight(1); }, false},
        {"hidden parent chain only noted", [](auto& s) { s.visible = false; }, true},
    };
    for (const auto& [fault, spoil, passes] : cases) {
        // Every case starts from a fresh copy, so faults do not add up. A host width of 900, for
        // example, fails alone because half of 1920 is 960, while clearing visible still passes.
        platform::EmbeddedWindowState state = good;
        spoil(state);
        EXPECT_EQ(verifyEmbedded(state, h(5), h(1), kMonitor), passes) << fault;
    }
}

}
