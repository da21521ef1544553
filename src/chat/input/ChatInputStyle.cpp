#include "chat/input/ChatInputStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace ChatInputStyle {

QString textEdit()
{
    return QString("QTextEdit { background-color: transparent; border: none; %1 color: "
                   "%2; padding: 6px 16px 6px 0px; selection-background-color: %3; "
                   "selection-color: %2; } QTextEdit:focus { border: none; background-color: "
                   "transparent; } ")
        .arg(StyleSheet::radius(Radius::kField), StyleSheet::colour(Palette::kInk),
             StyleSheet::colour(Palette::kSelection));
}

}
