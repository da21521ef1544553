/*
 * Reduces pasted or dropped content to its plain text, and refuses content without any.
 */
#include "ui/text/PlainTextInput.h"

#include <QMimeData>
#include <QTextCursor>

namespace lumiaro {

PlainTextInput::PlainTextInput(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
}

bool PlainTextInput::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText() && !source->text().isEmpty();
}

void PlainTextInput::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    // `textCursor` returns a copy, so it is set back after the insertion, which also replaces a
    // selection.
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

}
