#pragma once

#include "core/config/GameMicKey.h"
#include "settings/widgets/SettingsRow.h"

#include <QKeySequence>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace lumiaro {

namespace settings {
class SettingsHost;
}

/// A field in which the user presses a key combination or, where allowed, a pointer's side
/// button. A bare letter or digit is refused unless allowed. While it captures, the desktop
/// hotkeys are suspended, and every way out of the capture resumes them once.
class SettingsShortcutItem : public SettingsRow {
    Q_OBJECT
public:
    /// `host` suspends and resumes the desktop hotkeys; it outlives the field.
    SettingsShortcutItem(settings::SettingsHost& host, const QString& title,
                         const QString& description, QWidget* parent = nullptr);
    ~SettingsShortcutItem() override;

    /// Shown at once; no signal.
    void setKeySequence(const QKeySequence& sequence);
    void setMouseSideKind(int kind);
    QKeySequence keySequence() const { return m_sequence; }
    int mouseSideKind() const { return m_kind; }
    /// The key as `GameMicKey` holds it.
    GameMicKey value() const;

    void setConflict(bool conflict);
    bool hasConflict() const { return m_conflict; }
    void setCompact(bool compact);
    void setEmbedded(bool embedded);
    void setAllowBareKeys(bool allow) { m_allowBareKeys = allow; }
    void setAllowMouseSideButtons(bool allow) { m_allowMouseSideButtons = allow; }

    void applyScale(double scale);
    int preferredHeight(int width) const;
    void refreshDisplay();
    void refreshKeyAreaStyle();

    bool isCapturing() const { return m_capturing; }
    QString displayText() const { return m_displayText; }
    QWidget* keyArea() const { return m_keyArea; }
    QPushButton* clearButton() const { return m_clearButton; }
    QLabel* conflictLabel() const { return m_conflictLabel; }

    /// Whether a key pressed while capturing is taken; a bare letter or digit only when allowed,
    /// and never a key the system could not name.
    static bool acceptsKey(int key, Qt::KeyboardModifiers modifiers, bool allowBareKeys);

signals:
    void keySequenceChanged(QKeySequence newSequence);
    void keySequenceCleared();
    void mouseSideButtonChanged(int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// While capturing, Tab and Shift+Tab are keys like any other, not a move of the focus.
    bool focusNextPrevChild(bool next) override;

private:
    void startCapture();
    void finishCapture(bool restore);
    void onClearClicked();
    void updateKeyLabel();
    void capLeftContainer();
    void restyleTexts();

    settings::SettingsHost& m_host;
    QLabel* m_conflictLabel;
    QWidget* m_left;
    QWidget* m_keyArea;
    QLabel* m_keyText;
    QPushButton* m_clearButton;
    QWidget* m_clearSpacer;
    QBoxLayout* m_texts;
    QBoxLayout* m_column;
    QBoxLayout* m_keyLayout;

    QKeySequence m_sequence;
    QKeySequence m_savedSequence;
    int m_kind = 0;
    int m_savedKind = 0;
    QString m_displayText;
    bool m_capturing = false;
    bool m_conflict = false;
    bool m_allowBareKeys = false;
    bool m_allowMouseSideButtons = false;
    bool m_compact = false;
    bool m_embedded = false;
    bool m_grabbedMouse = false;
};

}
