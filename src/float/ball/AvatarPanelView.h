#pragma once

#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

namespace lumiaro {

/// The ball's avatar: the character's picture fitted to the panel's height, its middle kept.
class AvatarPanelView : public QWidget {
    Q_OBJECT

public:
    explicit AvatarPanelView(QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    void setSource(const QPixmap& source);
    const QPixmap& source() const { return source_; }
    /// Fits the source to the label again; an empty label or source shows nothing.
    void refit();
    /// The label's opaque pixels, in the panel's coordinates; the whole label without a picture.
    QRegion opaqueRegion() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    QPixmap source_;
};

}
