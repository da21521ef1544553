#include "ui/text/LineBreaks.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

namespace LineBreaks {

namespace {

constexpr QChar kBreakHint(0x200B);

/// The run with a hint after each of its characters but the last; a character is a grapheme, so
/// that an emoji sequence or an accented letter is never split.
QString breakable(const QString& run)
{
    QString out;
    out.reserve(run.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (start > 0)
            out += kBreakHint;
        out += run.mid(start, end - start);
        start = end;
    }
    return out;
}

}

QString breakLongRuns(const QString& text, const QFont& font, int width)
{
    if (width <= 0)
        return text;
    const QFontMetrics metrics(font);
    QString out;
    out.reserve(text.size());
    // Between two of the text's own break opportunities lies a piece no wrapping can split: only
    // a piece wider than the line gets hints, so that the rest wraps by its own rules (no line
    // begins with a comma, a number stays whole).
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end > 0; end = breaks.toNextBoundary()) {
        qsizetype inked = end;
        while (inked > start && text.at(inked - 1).isSpace())
            --inked;
        const QString piece = text.mid(start, inked - start);
        out += metrics.horizontalAdvance(piece) > width ? breakable(piece) : piece;
        out += text.mid(inked, end - inked);
        start = end;
    }
    return out;
}

}
