#pragma once

#include <QPoint>
#include <QWidget>

class QTimer;

namespace lumiaro {

class VyrLive2DPet;

/// The pet's own window on the desktop: frameless and translucent, above other windows, never
/// taking the focus. Only the model's visible pixels take clicks; a drag moves the window, and
/// the window comes back where the user left it for each character. GUI thread.
class PetWindow : public QWidget {
    Q_OBJECT
public:
    explicit PetWindow(QWidget* parent = nullptr);

    /// The character whose model and place the window shows: its id and model zip.
    void showAgent(const QString& agentId, const QString& modelUrl);
    VyrLive2DPet* pet() const { return m_pet; }
    /// Re-reads the input region from the last frame; the window does it a few times a second.
    void refreshInputRegion();
    QRegion lastInputRegion() const { return m_inputRegion; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeFor(const QString& agentId);
    void savePosition();

    VyrLive2DPet* m_pet = nullptr;
    QTimer* m_shapeTimer = nullptr;
    QString m_agentId;
    QRegion m_inputRegion;
    bool m_shapeSet = false;
    QPoint m_pressOffset;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

}
