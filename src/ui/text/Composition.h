#pragma once

class QTextEdit;

namespace Composition {

/// Whether an input method is composing in `edit`: pre-edit text stands at its cursor that is
/// not part of the document yet. Keys such as Enter then belong to the input method.
bool isComposing(const QTextEdit* edit);

}
