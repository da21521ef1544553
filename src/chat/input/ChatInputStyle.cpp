/*
 * Builds the style sheet text for the chat input's controls and the feedback dialog's. The
 * functions combine palette colours and resource pictures, mostly through the shared `StyleSheet`
 * helpers. They keep no state and return a new string, which takes effect only when it is set on a
 * widget, so a button that changes its look needs another sheet set.
 */
#include "chat/input/ChatInputStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace ChatInputStyle {
namespace {

// The speaker and attachment buttons differ only in their pictures, so a change to the frame or
// background here reaches them all.
QString iconButton(const QString& normal, const QString& hover)
{
    const QString folder = QStringLiteral(":/Lumiaro/resources/");
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kClear, .picture = folder + normal},
         .hover = {.picture = folder + hover}},
        "border: none;");
}

}

QString textEdit()
{
    // `%2` appears twice, so selected text keeps the ink colour and only its background changes to
    // `%3`. The three values go into one `arg` call, which replaces them in a single pass and
    // leaves any percent sign inside them alone.
    return QString("QTextEdit { background-color: transparent; border: none; %1 color: "
                   "%2; padding: 6px 16px 6px 0px; selection-background-color: %3; "
                   "selection-color: %2; } QTextEdit:focus { border: none; background-color: "
                   "transparent; } ")
        .arg(StyleSheet::radius(Radius::kField), StyleSheet::colour(Palette::kInk),
             StyleSheet::colour(Palette::kSelection));
}

QString feedbackTextEdit()
{
    // The placeholder needs a rule of its own, appended after the one for the box.
    return StyleSheet::clear("QTextEdit",
                             "border: none; color: " + StyleSheet::colour(Palette::kInk) + ";")
           + "QTextEdit::placeholder { color: " + StyleSheet::colour(Palette::kInkHint) + "; }";
}

QString speakerOnButton()
{
    return iconButton(QStringLiteral("input_speaker_on.png"),
                      QStringLiteral("input_speaker_on_hover.png"));
}

QString speakerOffButton()
{
    return iconButton(QStringLiteral("input_speaker_off.png"),
                      QStringLiteral("input_speaker_off_hover.png"));
}

QString attachButton()
{
    return iconButton(QStringLiteral("input_attachment.png"),
                      QStringLiteral("input_attachment_hover.png"));
}

QString sendButton()
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kClear,
                    .picture = QStringLiteral(":/Lumiaro/resources/input_send.png")},
         .hover = {.picture = QStringLiteral(":/Lumiaro/resources/input_send_hover.png")},
         .disabled = {.picture = QStringLiteral(":/Lumiaro/resources/input_send_disabled.png")}},
        "border: none; padding: 0px;");
}

QString thumbnailRemoveButton()
{
    return StyleSheet::clear("QPushButton", "border: none; padding: 0px;");
}

QString feedbackCloseButton()
{
    return StyleSheet::buttonSheet("QPushButton",
                                   {.normal = {.background = Palette::kClear},
                                    .hover = {.background = Palette::kShadeFaint},
                                    .pressed = {.background = Palette::kShadeSoft}},
                                   "border: none; " + StyleSheet::radius(Radius::kTiny));
}

// The selector includes an object name, so the sheet works only on a button named
// `feedbackSubmitBtn`.
QString feedbackSubmitButton(const QString& picture)
{
    return StyleSheet::buttonSheet("QPushButton#feedbackSubmitBtn",
                                   {.normal = {.text = Palette::kWhite, .picture = picture},
                                    .hover = {.background = Palette::kClear}},
                                   "border: none; padding: 0px; margin: 0px;");
}

}
