#pragma once

#include <QString>

/// The application's own style sheet, under every widget's.
namespace AppStyle {

/// No button draws a focus outline.
QString application();

}
