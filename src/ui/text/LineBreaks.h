#pragma once

#include <QFont>
#include <QString>

namespace LineBreaks {

/// `text` with a break allowed between any two characters of each piece that no wrapping can
/// split and that is wider than `width` in `font` (a row of digits, a long word), so that a label
/// that wraps at words wraps it too instead of running past its edge. The rest, which wraps by
/// its own rules, and the text's own characters are left as they are; the hints are zero-width
/// spaces, which draw nothing.
QString breakLongRuns(const QString& text, const QFont& font, int width);

}
