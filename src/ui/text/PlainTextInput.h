#pragma once

#include <QTextEdit>

namespace lumiaro {

/// A text box that takes in only plain text, whatever a paste or a drop brings along. Turning
/// off rich text leaves one way in for marked-up text: a clipboard that leads with markdown is
/// still read as markdown, and would put links, pictures and placeholders in place of the words
/// as they were written.
class PlainTextInput : public QTextEdit {
    Q_OBJECT
public:
    explicit PlainTextInput(QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

}
