#pragma once

#include "float/ball/BallPetShown.h"
#include "float/ball/FloatPageMaterials.h"

#include <QObject>
#include <QRegion>
#include <QString>

class AgentInfoManager;
class QLabel;
class QWidget;

namespace lumiaro {

class VyrLive2DPet;

/// The character in the open ball: its model over the avatar's panel, the model's loading view,
/// or the still picture in the panel's label, as the pet style, the renderer and the character's
/// materials decide. The ball lays the panel out; this shows what goes in it. GUI thread.
class BallPetView : public QObject {
    Q_OBJECT

public:
    /// The model is built into `panel`, whose label `still` shows the picture; both outlive this.
    BallPetView(QWidget& panel, QLabel& still, QObject* parent);

    /// Whether the user chose the comic style, which always shows the picture.
    static bool comicStyle();

    VyrLive2DPet& pet() const { return *pet_; }
    const FloatPageMaterials& materials() const { return materials_; }
    void setMaterials(const FloatPageMaterials& materials) { materials_ = materials; }
    /// The renderer failed for good: the picture shows from now on.
    bool renderUnavailable() const { return render_unavailable_; }

    BallPetShown shown() const;
    /// Shows the model, its loading view or the picture as `shown()` says; true for the picture.
    bool apply();
    /// Whether the model renders now where it did not at the last call, or the reverse; a change
    /// is logged.
    bool takeRenderModeChange();

    /// What shows the character now: the model, else the picture, else the panel itself.
    QWidget* content(QWidget& panel) const;
    /// The model or the picture shows.
    bool contentShown() const;
    /// The model takes its place in the panel at `scale` times `zoom`.
    void fit(double scale, double zoom);
    /// The part of the model that takes clicks, in the coordinates of `window`, its ancestor.
    QRegion inputRegion(const QWidget& window) const;
    /// Loads the model of `agentId` from the materials that `agents` holds for it, where models
    /// show.
    void prewarm(const QString& agentId, AgentInfoManager& agents);

signals:
    /// The renderer failed for good; `renderUnavailable()` already says so.
    void fellBackToPicture();

private:
    QLabel& still_;
    VyrLive2DPet* pet_;
    FloatPageMaterials materials_;
    bool render_unavailable_ = false;
    bool renders_ = false;
};

}
