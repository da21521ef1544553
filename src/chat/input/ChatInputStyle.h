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

}
