#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace lumiaro {
class GlassPanel;
}

/// Keeps the glass panel of an overlay frosted with the page under it. The page is pictured when
/// attaching and when it is resized, not when its content changes.
class FrostedGlassAttacher : public QObject {
    Q_OBJECT
public:
    /// The result lives as long as `overlay`; null when the overlay covers nothing.
    static FrostedGlassAttacher* attach(QWidget* overlay, lumiaro::GlassPanel* panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrostedGlassAttacher(QWidget* overlay, lumiaro::GlassPanel* panel);

    void captureSource();
    void updateBackdrop();

    QWidget* m_overlay;
    QPointer<lumiaro::GlassPanel> m_panel;
    QPointer<QWidget> m_source;
    QImage m_snapshot;
    bool m_capturing = false;
};
