#pragma once

#include <QString>

/// Style sheets of the chat input, one builder for each control's sheet.
namespace ChatInputStyle {

/// The text editor: frameless and clear, in ink with the selection's tint.
QString textEdit();
/// The feedback dialog's text box: clear and frameless, in ink with a hint-coloured placeholder.
QString feedbackTextEdit();

/// The speaker button, sounding or muted, and the attachment button: pictures that change on hover.
QString speakerOnButton();
QString speakerOffButton();
QString attachButton();
/// The send button: its picture, another under the pointer and a dimmed one while it cannot send.
QString sendButton();
/// A thumbnail's remove badge: clear, frameless and without padding, its icon alone.
QString thumbnailRemoveButton();

/// The feedback dialog's close button: clear, shading faintly under the pointer and more while
/// pressed, with small rounded corners.
QString feedbackCloseButton();
/// The feedback dialog's submit button: white text over `picture`, the picture's resource name.
QString feedbackSubmitButton(const QString& picture);

}
