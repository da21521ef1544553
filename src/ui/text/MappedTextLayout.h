#pragma once

#include <QFontMetrics>
#include <QList>
#include <QMap>
#include <QString>

/// One character, or one picture, at its place.
struct MappedTextRun {
    /// For a picture, its bracketed name.
    QString text;
    /// Empty for a character.
    QString source;
    int line = 0;
    int x = 0;
    int width = 0;

    bool isPicture() const { return !source.isEmpty(); }
    int end() const { return x + width; }
};

/// The room that a text with pictures is laid out in, in real pixels.
struct MappedTextBox {
    int width = 1;
    int imageSize = 1;
    /// 0 or less for no limit. A text that needs more ends in an ellipsis.
    int maxLines = 0;
    bool centred = false;
};

/// Wraps `text` character by character; a bracketed name found in `images` becomes its picture.
QList<MappedTextRun> layOutMappedText(const QString& text, const QMap<QString, QString>& images,
                                      const QFontMetrics& metrics, const MappedTextBox& box);

/// The sources of the pictures that `text` names, in order, whether or not the layout has room for
/// them.
QStringList mappedPictureSources(const QString& text, const QMap<QString, QString>& images);
