#pragma once

#include <QWidget>

namespace lumiaro {

class ThumbnailWidget;

/// The place of the attached picture in the input frame: one `ThumbnailWidget` over its whole
/// area, which hides itself when the user removes the picture. Its size and visibility otherwise
/// belong to the frame. GUI thread only.
class ImageThumbnailWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImageThumbnailWidget(QWidget* parent = nullptr);

    void clear();
    ThumbnailWidget* thumbnail() const { return m_thumbnail; }

signals:
    void imageClicked();
    /// The user removed the picture with the badge.
    void imageRemoved();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onRemoveClicked();

    ThumbnailWidget* m_thumbnail;
};

}
