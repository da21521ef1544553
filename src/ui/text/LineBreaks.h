#pragma once

#include <QFont>
#include <QString>

namespace LineBreaks {

/// `text` with a break allowed between any two characters of each run without spaces that is
/// wider than `width` in `font` (a link, a long number), so that a label that wraps at words
/// wraps it too instead of running past its edge. Other runs and the text's own characters are
/// left as they are; the hints are zero-width spaces, which draw nothing.
QString breakLongRuns(const QString& text, const QFont& font, int width);

}
