#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace lumiaro {
class GlassPanel;
}

/// The program's one transient notice: a line on a glass pill, centred over its window.
class ToastWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 3000;

    /// Replaces the toast on screen, unless only that one has priority. A blank text is ignored.
    /// Without a visible `parent` it belongs to the active window. Safe from any thread.
    static void show(QWidget* parent, const QString& text, int durationMs = kDefaultDurationMs,
                     bool priority = false);

    /// The toast on screen, if any. GUI thread only.
    static ToastWidget* current();

    /// All of it, even when it is shown elided.
    QString text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ToastWidget(QWidget* anchor, const QString& text, int durationMs, bool priority);

    QRect referenceRect() const;
    void relayout();
    void refreshBackdrop();
    void startFadeOut();

    QString m_text;
    bool m_priority;
    QPointer<QWidget> m_host;
    lumiaro::GlassPanel* m_panel;
    QLabel* m_iconLabel;
    QLabel* m_textLabel;
    QHBoxLayout* m_row;
};
