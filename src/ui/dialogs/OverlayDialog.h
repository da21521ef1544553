#pragma once

#include <QPointer>
#include <QWidget>

/// A modal overlay inside a window: it covers and dims its parent, and a press beside its children
/// closes and deletes it. Callers show and raise it. Closed while it holds the keyboard, it gives
/// the keyboard back to the field of its window that had it when it was shown.
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    explicit OverlayDialog(QWidget* parent = nullptr);

signals:
    void closed();

protected:
    virtual QColor overlayColor() const;
    virtual bool closesOnOutsideClick(QMouseEvent* /*event*/) const { return true; }

    /// Runs just before an outside click closes the overlay.
    virtual void onOutsideClick() {}

    /// Closes the overlay and deletes it on the next turn of the event loop.
    void dismiss();

    /// Moves a child to the middle of the overlay.
    void centre(QWidget* child) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// The second press of a double click beside the children keeps the overlay: its first press
    /// either closed it already or opened it, as a click on a button beneath does.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool holdsFocus() const;

    QPointer<QWidget> m_returnFocus;
};
