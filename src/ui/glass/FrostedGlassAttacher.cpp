/*
 * Keeps a still image of what lies behind an overlay and hands it to a glass panel as its
 * backdrop. Events drive it: a resize of the source takes a new image, while showing the overlay,
 * moving the panel or resizing a watched widget passes the image on.
 */
#include "ui/glass/FrostedGlassAttacher.h"

#include "ui/glass/GlassPanel.h"

#include <QEvent>
#include <QScopedValueRollback>

FrostedGlassAttacher* FrostedGlassAttacher::attach(QWidget* overlay, lumiaro::GlassPanel* panel)
{
    if (!overlay || !panel || !overlay->parentWidget())
        return nullptr;
    return new FrostedGlassAttacher(overlay, panel);
}

// A child of the overlay, so it goes with it and the caller need not delete it.
FrostedGlassAttacher::FrostedGlassAttacher(QWidget* overlay, lumiaro::GlassPanel* panel)
    : QObject(overlay)
    , m_overlay(overlay)
    , m_panel(panel)
    , m_source(overlay->parentWidget())
{
    overlay->installEventFilter(this);
    panel->installEventFilter(this);
    m_source->installEventFilter(this);
    captureSource();
}

bool FrostedGlassAttacher::eventFilter(QObject* watched, QEvent* event)
{
    // Hiding and showing the overlay for a capture sends events back here, which would start
    // another capture or update.
    if (m_capturing)
        return false;
    const bool resized = event->type() == QEvent::Resize;
    const bool shown = event->type() == QEvent::Show && watched == m_overlay;
    const bool moved = event->type() == QEvent::Move && watched == m_panel;
    // Captured before the update below, so the panel gets the new image.
    if ((resized && watched == m_source) || (shown && m_snapshot.isNull()))
        captureSource();
    if (resized || shown || moved)
        updateBackdrop();
    return false;
}

void FrostedGlassAttacher::captureSource()
{
    if (!m_source)
        return;
    const QScopedValueRollback capturing(m_capturing, true);
    const bool wasVisible = m_overlay->isVisible();
    const QPointer focused = m_overlay->focusWidget();
    const bool hadFocus = focused && focused->hasFocus();
    // The overlay is a child of the source and would otherwise appear in its own backdrop.
    if (wasVisible)
        m_overlay->hide();
    m_snapshot = m_source->grab().toImage();
    if (wasVisible)
        m_overlay->show();
    // Hiding took the focus away; the pointer is checked again because the widget may have gone
    // meanwhile.
    if (hadFocus && focused)
        focused->setFocus();
}

void FrostedGlassAttacher::updateBackdrop()
{
    if (m_panel)
        m_panel->frost(m_snapshot, m_panel->pos());
}
