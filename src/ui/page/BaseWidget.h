#pragma once

#include "ui/page/IPageAnalytics.h"
#include "ui/window/IWindowButtonSink.h"

#include <QWidget>

class WindowControlWidget;

namespace lumiaro {

/// A page of the host window. It draws its own title strip, so it also answers the caption buttons
/// and lets the user drag the window.
class BaseWidget : public QWidget, public IWindowButtonSink, public IPageAnalytics {
    Q_OBJECT
    Q_INTERFACES(IWindowButtonSink IPageAnalytics)
public:
    explicit BaseWidget(QWidget* parent = nullptr);

    /// A transparent child that always covers the page: the parent of its content.
    QWidget* contentArea() const { return m_contentArea; }

    /// Makes `widget` fill the content area. An earlier one is left without a parent.
    void setContentWidget(QWidget* widget);

    /// True while the user is resizing the window that `widget` is in.
    static bool isHostInSizeMove(const QWidget* widget);

    /// Called by the page tracker when it takes the page on.
    void markPageTracked() { m_pageTracked = true; }

    bool handleCloseButton() override;
    bool handleMinimizeButton() override;
    bool handleMaximizeButton() override;

    /// The page has become current, or its window was maximized or restored.
    virtual void onHostWindowStateChanged() {}

    /// True for a page that is destroyed when the user goes back from it.
    virtual bool isOneShot() const { return false; }

signals:
    void goBackRequested();

protected:
    virtual void onMaximizeButtonClicked();
    virtual void onCloseButtonClicked();
    virtual void onHostGeometrySettled() {}
    virtual void onPageVisibilityChanged(bool /*visible*/) {}

    /// Where a press starts dragging the window; by default the strip along the top.
    virtual bool isInDragArea(const QPoint& position) const;

    /// Passes the caption buttons' requests on to this page's handlers and puts them in place.
    void takeWindowButtons(WindowControlWidget* buttons);
    /// Keeps the caption buttons in the page's top-right corner, over its other children.
    void placeWindowButtons(WindowControlWidget* buttons);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reportVisibility(bool visible);
    void warnOnceIfUntracked();

    QWidget* m_contentArea;
    bool m_pageTracked = false;
    bool m_untrackedWarningGiven = false;
    bool m_reportedVisible = false;
};

}
