/*
 * Reads the pre-edit text from the layout of the block that holds the cursor.
 */
#include "ui/text/Composition.h"

#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace Composition {

bool isComposing(const QTextEdit* edit)
{
    const QTextLayout* layout = edit->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

}
