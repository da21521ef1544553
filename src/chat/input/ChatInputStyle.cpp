#include "chat/input/ChatInputStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace ChatInputStyle {
namespace {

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
    return QString("QTextEdit { background-color: transparent; border: none; %1 color: "
                   "%2; padding: 6px 16px 6px 0px; selection-background-color: %3; "
                   "selection-color: %2; } QTextEdit:focus { border: none; background-color: "
                   "transparent; } ")
        .arg(StyleSheet::radius(Radius::kField), StyleSheet::colour(Palette::kInk),
             StyleSheet::colour(Palette::kSelection));
}

QString feedbackTextEdit()
{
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

}
