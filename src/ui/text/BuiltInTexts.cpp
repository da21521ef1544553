#include "ui/text/BuiltInTexts.h"

#include <QCoreApplication>

#include <array>
#include <cstring>

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* chinese;
};

// The edit menus of QLineEdit and of the text edits (QWidgetTextControl) share their words; the
// standard buttons are named by the platform theme, on a GNOME or GTK desktop by a theme of its own
// that gives some of them a mnemonic; a scroll bar has a menu of its own.
constexpr std::array<Text, 36> kTexts{{
    {"QLineEdit", "&Undo", "撤销(&U)"},
    {"QLineEdit", "&Redo", "重做(&R)"},
    {"QLineEdit", "Cu&t", "剪切(&T)"},
    {"QLineEdit", "&Copy", "复制(&C)"},
    {"QLineEdit", "&Paste", "粘贴(&P)"},
    {"QLineEdit", "Delete", "删除"},
    {"QLineEdit", "Select All", "全选(&A)"},
    {"QWidgetTextControl", "&Undo", "撤销(&U)"},
    {"QWidgetTextControl", "&Redo", "重做(&R)"},
    {"QWidgetTextControl", "Cu&t", "剪切(&T)"},
    {"QWidgetTextControl", "&Copy", "复制(&C)"},
    {"QWidgetTextControl", "Copy &Link Location", "复制链接地址(&L)"},
    {"QWidgetTextControl", "&Paste", "粘贴(&P)"},
    {"QWidgetTextControl", "Delete", "删除"},
    {"QWidgetTextControl", "Select All", "全选(&A)"},
    {"QPlatformTheme", "OK", "确定"},
    {"QPlatformTheme", "Cancel", "取消"},
    {"QPlatformTheme", "&Yes", "是(&Y)"},
    {"QPlatformTheme", "&No", "否(&N)"},
    {"QPlatformTheme", "Close", "关闭"},
    {"QGnomeTheme", "&OK", "确定(&O)"},
    {"QGnomeTheme", "&Cancel", "取消(&C)"},
    {"QGnomeTheme", "&Close", "关闭(&C)"},
    {"QScrollBar", "Scroll here", "滚动到这里"},
    {"QScrollBar", "Top", "顶部"},
    {"QScrollBar", "Bottom", "底部"},
    {"QScrollBar", "Page up", "向上翻页"},
    {"QScrollBar", "Page down", "向下翻页"},
    {"QScrollBar", "Scroll up", "向上滚动"},
    {"QScrollBar", "Scroll down", "向下滚动"},
    {"QScrollBar", "Left edge", "最左侧"},
    {"QScrollBar", "Right edge", "最右侧"},
    {"QScrollBar", "Page left", "向左翻页"},
    {"QScrollBar", "Page right", "向右翻页"},
    {"QScrollBar", "Scroll left", "向左滚动"},
    {"QScrollBar", "Scroll right", "向右滚动"},
}};

}

void BuiltInTexts::install(QCoreApplication& application)
{
    application.installTranslator(new BuiltInTexts(&application));
}

BuiltInTexts::BuiltInTexts(QObject* parent)
    : QTranslator(parent)
{
}

bool BuiltInTexts::isEmpty() const
{
    return false;
}

QString BuiltInTexts::translate(const char* context, const char* sourceText,
                                const char* disambiguation, int) const
{
    if (!context || !sourceText || (disambiguation && *disambiguation))
        return {};
    for (const Text& text : kTexts) {
        if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0)
            return QString::fromUtf8(text.chinese);
    }
    return {};
}
