/*
 * Gives Qt windows on X11 their rounded corners and their shadow and theme hints, and tells
 * whether the desktop wants animations. applyFrameStyle() cuts the corners with a window mask and
 * then writes the hints as window properties. It needs a window whose platform window already
 * exists and otherwise changes nothing.
 */
#include "platform/desktop/WindowFrame.h"

#include "platform/desktop/linux/Xcb.h"

#include <QPainterPath>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>

namespace platform {
namespace {

QRegion roundedShape(QSize size, int radius)
{
    QPainterPath outline;
    outline.addRoundedRect(QRect(QPoint(), size), radius, radius);
    return outline.toFillPolygon().toPolygon();
}

/// The hints that compositors and window managers read for shadows and dark decorations.
void setStyleHints(xcb_connection_t* connection, xcb_window_t window, const FrameStyle& style)
{
    static const xcb_atom_t shadowHint = xcb::atom(connection, "_COMPTON_SHADOW");
    static const xcb_atom_t themeHint = xcb::atom(connection, "_GTK_THEME_VARIANT");
    static const xcb_atom_t utf8 = xcb::atom(connection, "UTF8_STRING");

    // A format 32 property is read as whole 32-bit items, so the value is widened first. The theme
    // below has format 8, where the length counts bytes: 4 for "dark".
    const std::uint32_t shadow = style.shadow;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, shadowHint, XCB_ATOM_CARDINAL,
                        32, 1, &shadow);
    const std::string_view theme = style.dark ? "dark" : "light";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, themeHint, utf8, 8, theme.size(),
                        theme.data());
    xcb_flush(connection);
}

}

Qt::WindowFlags captionlessWindowFlags()
{
    return Qt::FramelessWindowHint;
}

bool applyFrameStyle(QWindow& window, const FrameStyle& style)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || !window.handle())
        return false;
    // The mask fits the window's size at this moment, so a resized window needs another call. A
    // radius of 0 clears an earlier mask and makes the result false.
    window.setMask(style.cornerRadius > 0 ? roundedShape(window.size(), style.cornerRadius)
                                          : QRegion());
    setStyleHints(connection, static_cast<xcb_window_t>(window.winId()), style);
    return style.cornerRadius > 0;
}

bool systemAnimationsEnabled()
{
    // X11 has no such switch of its own; the common desktops mirror theirs into this file.
    const QString file =
        QStandardPaths::locate(QStandardPaths::GenericConfigLocation, "gtk-3.0/settings.ini");
    // A missing file and a missing key both count as enabled.
    return file.isEmpty()
           || QSettings(file, QSettings::IniFormat)
                  .value("Settings/gtk-enable-animations", true)
                  .toBool();
}

}
