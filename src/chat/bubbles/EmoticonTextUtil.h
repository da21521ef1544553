#pragma once

#include "proto/e_common.pb.h"

#include <QPersistentModelIndex>
#include <QPixmap>

class QAbstractItemView;
class QColor;
class QFont;
class QTextCursor;
class QTextDocument;

/// Chat texts with emoticon placeholders such as "[smile]" as text documents with inline pictures.
/// Layout never waits: a placeholder whose picture is not cached stays text, and the row that needs
/// it is laid out again once the picture has arrived.
namespace lumiaro::EmoticonTextUtil {

/// A new document without parent (the caller deletes it). `pending`, when given, tells whether
/// some placeholder's picture was missing from the cache.
QTextDocument* applyEmoticons(const nexo::qz::common::TextMsgContent& content, const QFont& font,
                              const QColor& color, int textWidth, int emoticonSize, bool* pending);

/// Makes one picture available and then refreshes the row `index` of `view`; `receiver` bounds
/// the life of the asynchronous work.
void ensureEmoticonLoaded(const QString& url, const QPersistentModelIndex& index,
                          QAbstractItemView* view, QObject* receiver);

/// `ensureEmoticonLoaded` for every picture of the text that is neither cached nor on its way.
void ensureMessageEmoticonsLoaded(const nexo::qz::common::TextMsgContent& content,
                                  const QPersistentModelIndex& index, QAbstractItemView* view,
                                  QObject* receiver);

/// Longer side at most 128 pixels.
QPixmap limitEmoticonPixmap(const QPixmap& pixmap);

void insertEmoticonImage(QTextDocument* document, QTextCursor& cursor, const QString& url,
                         const QPixmap& pixmap, int size);

/// On the next turn of the loop: the row's data is announced changed and its size invalidated,
/// or, when the row is gone, the viewport repainted.
void scheduleRowRefresh(const QPersistentModelIndex& index, QAbstractItemView* view,
                        QObject* receiver);

} // namespace lumiaro::EmoticonTextUtil
