#pragma once

#include <QString>

/// Style sheets of the message bubbles' controls, one builder for each control's sheet.
namespace BubbleStyle {

/// An item of the hover menu: its pictured ground shows while the pointer is on it.
QString hoverMenuItem();
/// The item's frameless clear icon and its ink caption.
QString hoverMenuIcon();
QString hoverMenuLabel();

}
