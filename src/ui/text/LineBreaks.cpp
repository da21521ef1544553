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
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString run = text.mid(start, end - start);
        out += metrics.horizontalAdvance(run) > width ? breakable(run) : run;
        qsizetype next = end;
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        out += text.mid(end, next - end);
        start = next;
    }
    return out;
}

}
