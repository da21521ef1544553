/*
 * Turns a text with bracketed picture names into placed runs. The text is cut into one run per
 * character or picture, wrapped to the box's width, shortened if it has too many lines, and
 * centred if asked. Each step works on the run list of the step before. Centring comes last
 * because it shifts x, while the shortening measures from the left edge.
 */
#include "ui/text/MappedTextLayout.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using Runs = QList<MappedTextRun>;

constexpr int kEllipsisGap = 2;

/// Splits at what a reader takes for characters, so that an emoji stays in one piece.
void appendCharacters(Runs& runs, const QString& text, const QFontMetrics& metrics)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // At the end of the text `toNextBoundary` returns -1, which ends the loop.
    for (qsizetype start = 0, end; (end = boundaries.toNextBoundary()) > 0; start = end) {
        const QString character = text.mid(start, end - start);
        runs.append({.text = character, .width = metrics.horizontalAdvance(character)});
    }
}

const QRegularExpression& bracketedName()
{
    // The inner class excludes brackets, so "[[coin]" yields "[coin]", and "[]" is no name.
    static const QRegularExpression name(R"(\[[^\[\]]+\])");
    return name;
}

Runs tokenize(const QString& text, const QMap<QString, QString>& images,
              const QFontMetrics& metrics, int imageSize)
{
    Runs runs;
    qsizetype taken = 0;
    for (const QRegularExpressionMatch& match : bracketedName().globalMatch(text)) {
        const QString source = images.value(match.captured());
        // `taken` stays put, so an unknown name is laid out as ordinary characters with the next
        // piece.
        if (source.isEmpty())
            continue;
        appendCharacters(runs, text.mid(taken, match.capturedStart() - taken), metrics);
        runs.append({.text = match.captured(), .source = source, .width = imageSize});
        taken = match.capturedEnd();
    }
    appendCharacters(runs, text.mid(taken), metrics);
    return runs;
}

Runs wrap(const Runs& tokens, int width)
{
    Runs runs;
    int line = 0;
    int x = 0;
    for (MappedTextRun run : tokens) {
        // "\r\n" is a single grapheme, hence the test of the end rather than of the whole text.
        const bool lineFeed = run.text.endsWith('\n');
        if (lineFeed || (x > 0 && x + run.width > width)) {
            ++line;
            x = 0;
        }
        // A line feed leaves no run: a blank line shows as a gap in the line numbers, and trailing
        // feeds leave no trace.
        if (lineFeed)
            continue;
        run.line = line;
        run.x = x;
        x = run.end();
        runs.append(run);
    }
    return runs;
}

void cutWithEllipsis(Runs& runs, int lastLine, int width, const QFontMetrics& metrics)
{
    const QString ellipsis = QStringLiteral("…");
    const int advance = metrics.horizontalAdvance(ellipsis);
    // With a width of 100 and an ellipsis of 10, a run on the last line that ends at 88 stays and
    // one that ends at 89 goes.
    runs.removeIf([&](const MappedTextRun& run) {
        return run.line > lastLine
               || (run.line == lastLine && run.end() + kEllipsisGap + advance > width);
    });
    // Falls back to 0 when the last line is blank or has lost all its runs.
    const int kept = !runs.isEmpty() && runs.last().line == lastLine ? runs.last().end() : 0;
    const int x = std::max(0, std::min(kept + kEllipsisGap, width - advance));
    runs.append({.text = ellipsis, .line = lastLine, .x = x, .width = advance});
}

void centreLines(Runs& runs, int width)
{
    QMap<int, int> lineWidths;
    // Runs are in reading order, so the last one written for a line gives its right end.
    for (const MappedTextRun& run : std::as_const(runs))
        lineWidths[run.line] = run.end();
    for (MappedTextRun& run : runs)
        run.x += std::max(0, (width - lineWidths[run.line]) / 2);
}

}

QList<MappedTextRun> layOutMappedText(const QString& text, const QMap<QString, QString>& images,
                                      const QFontMetrics& metrics, const MappedTextBox& box)
{
    Runs runs = wrap(tokenize(text, images, metrics, box.imageSize), box.width);
    if (box.maxLines > 0 && !runs.isEmpty() && runs.last().line >= box.maxLines)
        cutWithEllipsis(runs, box.maxLines - 1, box.width, metrics);
    if (box.centred)
        centreLines(runs, box.width);
    return runs;
}

QStringList mappedPictureSources(const QString& text, const QMap<QString, QString>& images)
{
    QStringList sources;
    for (const QRegularExpressionMatch& match : bracketedName().globalMatch(text)) {
        if (const QString source = images.value(match.captured()); !source.isEmpty())
            sources.append(source);
    }
    return sources;
}
