#pragma once

#include <QColor>
#include <QString>

/// Style sheets of the preferences dialog, one builder for each control's sheet.
namespace ProfileStyle {

/// A page's hint text.
QString pageText();
/// A choice among the radio buttons of a page.
QString radio();
/// A row's value edit: ink, rimmed in orange while focused.
QString valueEdit();
/// The edit of a custom model beside its radio button: black and narrower, rimmed in orange while
/// focused.
QString customModelEdit();
/// The quiet cancel button and the orange save button, both `widthPixels` wide.
QString cancelButton(int widthPixels);
QString saveButton(int widthPixels);
/// The orange retry button under the failure's text, as wide as its caption.
QString retryButton();
/// The parameters' list and its rows: clear and frameless.
QString list();

}
