#pragma once

#include <QString>

/// Style sheets of the play area and its skills popup, one builder for each control's sheet.
namespace PlayStyle {

/// The play area's clear labels, its option row and icon, and its bare buttons.
QString areaLabel();
QString areaOption();
QString areaOptionIcon();
QString areaButton();

/// The skills popup's clear ground and screenshot, its warning icon, its install button with its
/// two pictures and its close button with its two pictures.
QString skillsBackground();
QString skillsScreenshot();
QString skillsWarningIcon();
QString skillsInstall();
QString skillsClose();

}
