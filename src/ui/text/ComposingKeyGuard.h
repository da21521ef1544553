#pragma once

#include <QObject>

class QLineEdit;

/// Keeps Enter, Return and Escape with the input method while it composes in a line edit: they
/// confirm or cancel the pre-edit text there, and never reach the field's or its window's own
/// handling (`returnPressed` with the text short of what is being composed, a dialog that
/// closes). Lives as a child of the field it guards.
class ComposingKeyGuard : public QObject {
    Q_OBJECT
public:
    static void install(QLineEdit* edit);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ComposingKeyGuard(QLineEdit* edit);

    bool m_composing = false;
};
