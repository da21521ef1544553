/*
 * Finds the desktop window that can carry a video wallpaper, attaches the video window and checks
 * the outcome. FindDesktopHost takes a snapshot with currentDesktopWindows and lets
 * chooseDesktopHost rank the candidates; the result goes to ReparentToDesktop, and VerifyEmbedded
 * then confirms parent, visibility and size. The functions that query the platform take a new
 * snapshot on each call, so handles and sizes can differ from one call to the next. The remaining
 * functions write windows and the desktop tree to the log.
 */
#include "pet/wallpaper/DesktopHost.h"

#include "core/log/Log.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWindow>

namespace lumiaro::botskin {

namespace {

constexpr char kTag[] = "Skin";

// Turns a handle into a pointer-sized value for the %p fields of the log; the result is only
// printed, never dereferenced.
void* asPointer(WindowHandle handle)
{
    return reinterpret_cast<void*>(static_cast<quintptr>(handle));
}

// A layer may miss up to a fifth of the monitor in each direction. For 1920x1080 the integer
// limits are 1536x864, so a layer 1535 wide fails. If the monitor size is unknown, a layer that is
// not empty will do.
bool bigEnough(const WorkerWInfo& layer, QSize monitor)
{
    const int w = monitor.width();
    const int h = monitor.height();
    if (monitor.isValid() && w > 0 && h > 0)
        return layer.width >= (8 * w) / 10 && layer.height >= (8 * h) / 10;
    return layer.width > 0 && layer.height > 0;
}

}

const char* desktopHostKindText(DesktopHostKind kind)
{
    // There is no default label, so a compiler can warn when a new kind lacks its case. None and
    // values outside the enum reach the last return.
    switch (kind) {
    case DesktopHostKind::ProgmanNestedWorkerW:
        return "ProgmanNestedWorkerW(24H2+)";
    case DesktopHostKind::SplitWorkerW:
        return "SplitWorkerW(旧架构分裂)";
    case DesktopHostKind::ProgmanWithDefView:
        return "ProgmanWithDefView(兜底)";
    case DesktopHostKind::None:
        break;
    }
    return "None(未找到宿主)";
}

SplitWorkerWChoice selectSplitWorkerW(const std::vector<WorkerWInfo>& layers, QSize primaryMonitor)
{
    SplitWorkerWChoice choice;
    choice.total = static_cast<int>(layers.size());
    // Equal to the total as long as no icon layer is found, which makes the first search below do
    // nothing.
    int iconIndex = choice.total;
    for (int i = 0; i < choice.total; ++i) {
        if (layers[i].hasDefView) {
            choice.iconLayer = layers[i].hwnd;
            choice.iconDefView = layers[i].defView;
            iconIndex = i;
            break;
        }
    }
    // A large layer that comes after the icon layer in the list is preferred. With the list big,
    // icons, small, big, the icon index is 1 and the last entry is taken.
    for (int i = 0; i < choice.total && iconIndex < choice.total; ++i) {
        if (!layers[i].hasDefView && bigEnough(layers[i], primaryMonitor) && i > iconIndex) {
            choice.wallpaperLayer = layers[i].hwnd;
            return choice;
        }
    }
    // With nothing suitable behind the icons, or no icon layer at all, the first large layer
    // without an icon view is used. If there is none either, wallpaperLayer keeps its default and
    // the caller falls back.
    for (const WorkerWInfo& layer : layers) {
        if (!layer.hasDefView && bigEnough(layer, primaryMonitor)) {
            choice.wallpaperLayer = layer.hwnd;
            break;
        }
    }
    return choice;
}

// Tries the hosts from best to worst and returns an empty result if none fits, so callers must
// test the host before using it. The last value put into info is true exactly where the host is
// the window that also holds the icon view.
DesktopHostInfo chooseDesktopHost(const DesktopWindows& windows, bool verbose)
{
    if (windows.progman == WindowHandle::none) {
        writeLog(LogWarning, kTag, "FindDesktopHost: 未找到 Progman, 无法嵌入桌面");
        return {};
    }
    DesktopHostInfo info;
    const char* strategy = nullptr;
    // The nested layer wins only together with an icon view to order against. On its own it is the
    // last choice below, after the split layers and the desktop window.
    if (windows.nestedWorkerW != WindowHandle::none
        && windows.progmanDefView != WindowHandle::none) {
        info = {windows.nestedWorkerW, windows.progmanDefView,
                DesktopHostKind::ProgmanNestedWorkerW, false};
        strategy = "A:ProgmanNestedWorkerW(24H2+)";
    } else {
        const SplitWorkerWChoice choice =
            selectSplitWorkerW(windows.topLevelWorkerW, windows.primaryMonitor);
        if (verbose) {
            // An unknown monitor size is -1x-1 in Qt and is logged as 0x0.
            writeLog(LogInfo, kTag,
                     "FindDesktopHost: 顶层 WorkerW 扫描 total=%d 主屏=%ldx%ld, 全屏壁纸层=%p "
                     "图标层=%p",
                     choice.total, static_cast<long>(qMax(0, windows.primaryMonitor.width())),
                     static_cast<long>(qMax(0, windows.primaryMonitor.height())),
                     asPointer(choice.wallpaperLayer), asPointer(choice.iconLayer));
        }
        if (choice.wallpaperLayer != WindowHandle::none) {
            info = {choice.wallpaperLayer, choice.iconDefView, DesktopHostKind::SplitWorkerW,
                    false};
            strategy = "B:SplitWorkerW(壁纸层)";
        } else if (choice.iconLayer != WindowHandle::none) {
            info = {choice.iconLayer, choice.iconDefView, DesktopHostKind::SplitWorkerW, true};
            writeLog(LogWarning, kTag,
                     "FindDesktopHost: 未找到全屏壁纸层 WorkerW, 退而使用图标层 "
                     "WorkerW（可能被壁纸遮挡）");
            strategy = "B':SplitWorkerW(图标层兜底)";
        } else if (windows.progmanDefView != WindowHandle::none) {
            info = {windows.progman, windows.progmanDefView, DesktopHostKind::ProgmanWithDefView,
                    true};
            strategy = "C:ProgmanWithDefView(兜底)";
        } else if (windows.nestedWorkerW != WindowHandle::none) {
            info = {windows.nestedWorkerW, WindowHandle::none,
                    DesktopHostKind::ProgmanNestedWorkerW, false};
            writeLog(LogWarning, kTag,
                     "FindDesktopHost: DefView 不在 Progman 下, 仅使用嵌套 "
                     "WorkerW（无图标层可参照）");
            strategy = "A':ProgmanNestedWorkerW(无DefView)";
        } else {
            writeLog(LogWarning, kTag,
                     "FindDesktopHost: 所有策略均未找到可用宿主（此时绝不能上报成功）");
            return {};
        }
    }
    if (verbose) {
        writeLog(LogInfo, kTag, "FindDesktopHost: 选中宿主 strategy=%s %s defView=%p", strategy,
                 describeWindow(info.host).toUtf8().constData(), asPointer(info.defView));
    }
    return info;
}

// The tests run from basic to detailed, and the first failure is logged and ends the check, so the
// log names one cause. The state is passed in, so the decision itself queries no window.
bool verifyEmbedded(const platform::EmbeddedWindowState& state, WindowHandle child,
                    WindowHandle host, QSize primaryMonitor)
{
    void* const c = asPointer(child);
    if (!state.exists) {
        writeLog(LogWarning, kTag, "VerifyEmbedded: 视频窗口句柄已失效 child=%p", c);
        return false;
    }
    if (state.parent != host) {
        writeLog(LogWarning, kTag, "VerifyEmbedded: 父窗口不符 child=%p 期望=%p 实际=%p", c,
                 asPointer(host), asPointer(state.parent));
        return false;
    }
    if (!state.partOfDesktop) {
        writeLog(LogWarning, kTag, "VerifyEmbedded: WS_CHILD 未生效, 窗口仍是顶层窗口 child=%p", c);
        return false;
    }
    if (!state.shown) {
        writeLog(LogWarning, kTag,
                 "VerifyEmbedded: 窗口未置 WS_VISIBLE child=%p isWindowVisible=%d hostVisible=%d",
                 c, state.visible, state.hostVisible);
        return false;
    }
    // Only noted, not a failure: the window's own visible flag is set, and it is an ancestor that
    // is hidden at the moment.
    if (!state.visible) {
        writeLog(LogInfo, kTag,
                 "VerifyEmbedded: 注意-父链中存在不可见窗口 child=%p host=%p hostVisible=%d", c,
                 asPointer(host), state.hostVisible);
    }
    const int w = primaryMonitor.width();
    const int h = primaryMonitor.height();
    // A host below half the monitor in either direction is taken for the wrong window; on
    // 1920x1080 it needs at least 960x540. With an unknown monitor size the test is skipped.
    if (w > 0 && h > 0
        && (state.hostGeometry.width() < w / 2 || state.hostGeometry.height() < h / 2)) {
        writeLog(LogWarning, kTag,
                 "VerifyEmbedded: 宿主过小(选错窗口) host=%p hostRect=%dx%d 主屏=%dx%d",
                 asPointer(host), state.hostGeometry.width(), state.hostGeometry.height(), w, h);
        return false;
    }
    // A side of one pixel or less means the video window never got a real size, even though it is
    // attached correctly.
    if (state.geometry.width() <= 1 || state.geometry.height() <= 1) {
        writeLog(LogWarning, kTag, "VerifyEmbedded: 窗口尺寸异常 child=%p rect=%dx%d", c,
                 state.geometry.width(), state.geometry.height());
        return false;
    }
    writeLog(LogInfo, kTag, "VerifyEmbedded: 通过 child=%p host=%p rect=%dx%d@(%d,%d)", c,
             asPointer(host), state.geometry.width(), state.geometry.height(), state.geometry.x(),
             state.geometry.y());
    return true;
}

DesktopWindows currentDesktopWindows()
{
    // There is no nested wallpaper layer here. A file manager's icon view is a window that the
    // desktop holds directly; without one, the desktop's own background is the empty layer.
    const platform::DesktopTree tree = platform::desktopTree();
    DesktopWindows windows;
    windows.progman = tree.desktop;
    windows.primaryMonitor = tree.primaryMonitor;
    windows.progmanDefView = tree.iconView;
    // With an icon view the layer list stays empty, so chooseDesktopHost gets as far as strategy C
    // and picks the desktop window itself. Without one it can pick a large enough layer by
    // strategy B, or nothing.
    if (tree.iconView != WindowHandle::none)
        return windows;
    for (const platform::DesktopLayerWindow& layer : tree.layers) {
        windows.topLevelWorkerW.push_back({layer.handle, WindowHandle::none, layer.geometry.width(),
                                           layer.geometry.height(), layer.viewable, false});
    }
    return windows;
}

DesktopHostInfo FindDesktopHost(bool verbose)
{
    return chooseDesktopHost(currentDesktopWindows(), verbose);
}

// Attaches the window to the desktop first and orders it against the icon view second. If only the
// second step fails, the result is false although the window is already part of the desktop.
bool ReparentToDesktop(QWindow& child, const DesktopHostInfo& host)
{
    if (host.host == WindowHandle::none)
        return false;
    if (!platform::makePartOfDesktop(child, platform::desktopTree().desktop)) {
        writeLog(LogWarning, kTag,
                 "ReparentToDesktop: SetParent 失败 child=%p host=%p lastErr=%u (err=5: "
                 "宿主进程完整性级别更高或不同用户/会话，跨进程挂载被 UIPI 拒绝)",
                 asPointer(platform::windowHandle(child)), asPointer(host.host), 0u);
        return false;
    }
    // Every layer here is a top-level window, so the video window is always ordered against
    // the icon view, wherever it lies.
    return platform::placeBelowIcons(child, host.defView);
}

// Repeats just the stacking step that ends ReparentToDesktop, placing the window below the icon
// view, without attaching it again.
bool PlaceAboveIcons(QWindow& child, const DesktopHostInfo& host)
{
    if (!platform::placeBelowIcons(child, host.defView)) {
        writeLog(LogWarning, kTag,
                 "PlaceAboveIcons: SetWindowPos 失败 child=%p insertAfter=%p lastErr=%lu",
                 asPointer(platform::windowHandle(child)), asPointer(host.defView), 0ul);
        return false;
    }
    return true;
}

bool VerifyEmbedded(const QWindow& child, WindowHandle host)
{
    // Gathers the live state of the window and the present monitor size, and leaves the decision
    // to verifyEmbedded.
    return verifyEmbedded(platform::embeddedWindowState(child, host), platform::windowHandle(child),
                          host, platform::desktopTree().primaryMonitor);
}

QString describeWindow(WindowHandle window)
{
    const platform::DesktopTree tree = platform::desktopTree();
    QRect rect;
    // For a window that is not among the layers, such as the desktop window itself, visible only
    // tells whether it exists, and the rectangle stays 0x0@(0,0).
    bool visible = platform::windowExists(window);
    for (const platform::DesktopLayerWindow& layer : tree.layers) {
        if (layer.handle == window) {
            rect = layer.geometry;
            visible = layer.viewable;
        }
    }
    return QStringLiteral("hwnd=%1 visible=%2 rect=%3x%4@(%5,%6)")
        .arg(QStringLiteral("0x%1").arg(static_cast<quint64>(window), 0, 16))
        .arg(int(visible))
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y())
        .left(127);
}

void dumpDesktopDiagnostics(const char* reason)
{
    writeLog(LogInfo, kTag, "=== 桌面动态壁纸环境诊断 [%s] ===", reason);
    const QString desktop =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    writeLog(LogInfo, kTag, "  桌面环境: %s platform=%s", desktop.toUtf8().constData(),
             QGuiApplication::platformName().toUtf8().constData());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        writeLog(LogInfo, kTag, "  DPI ratio=%.2f", screen->devicePixelRatio());
    writeLog(LogInfo, kTag, "  桌面窗口树快照:");
    const platform::DesktopTree tree = platform::desktopTree();
    // Without a desktop window there is no tree to list, so the dump stops here and the closing
    // line is not written.
    if (tree.desktop == WindowHandle::none) {
        writeLog(LogInfo, kTag, "    Progman 未找到");
        return;
    }
    writeLog(LogInfo, kTag, "    [top] Progman %s",
             describeWindow(tree.desktop).toUtf8().constData());
    if (tree.iconView != WindowHandle::none)
        writeLog(LogInfo, kTag, "      |-- SHELLDLL_DefView %s",
                 describeWindow(tree.iconView).toUtf8().constData());
    // describeWindow takes a snapshot of its own for each line, so a layer that closes during the
    // dump is listed with an empty rectangle.
    for (const platform::DesktopLayerWindow& layer : tree.layers) {
        writeLog(LogInfo, kTag, "    [top] WorkerW %s hasDefView=%d",
                 describeWindow(layer.handle).toUtf8().constData(), int(layer.iconView));
    }
    writeLog(LogInfo, kTag, "=== 环境诊断结束 ===");
}

}
