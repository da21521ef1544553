#pragma once

#include <QObject>

class QLineEdit;

/// Keeps Enter and Return with the input method while it composes in a line edit: they confirm
/// the pre-edit text there, and never reach the field's own handling (`returnPressed`, a submit
/// of the text without what is being composed). Lives as a child of the field it guards.
class ComposingKeyGuard : public QObject {
    Q_OBJECT
public:
    static void install(QLineEdit* edit);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ComposingKeyGuard(QLineEdit* edit);

    bool m_composing = false;
};
