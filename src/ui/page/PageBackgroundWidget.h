#pragma once

#include "ui/imagekit/ImageCancelToken.h"

#include <QEasingCurve>
#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace lumiaro {

/// The lowest layer of a page: a picture scaled to cover the widget, from a file, a resource or
/// the web, with the built-in picture when there is none. A file or a resource is decoded on a
/// worker while the page is built; the widget waits for it only where the picture is first needed,
/// to paint or to answer `picture()`, so that it is painted as it would have been at once.
class PageBackgroundWidget : public QWidget {
    Q_OBJECT

public:
    explicit PageBackgroundWidget(QWidget* parent);
    ~PageBackgroundWidget() override;

    virtual QString defaultBackgroundPath() const;

    /// A web address loads at the size the widget needs, showing `preloaded` (or the built-in
    /// picture) meanwhile; a newer call supersedes it. An empty path shows the built-in picture.
    void setBackgroundImage(const QString& path, const QPixmap& preloaded = {});
    const QPixmap& picture() const;

    /// Painting is clipped to a rounded rectangle; the corners stay transparent.
    void setRoundedCorners(bool rounded, int radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// True while a layer above the picture covers it, so that the picture is not painted.
    virtual bool pictureCovered() const { return false; }
    bool rounded() const { return m_rounded; }
    int cornerRadius() const { return m_cornerRadius; }

private:
    void showPicture(const QPixmap& picture);
    void decodeFile(const QString& path);
    void loadRemote(const QString& address);
    void cancelRemoteLoad();

    /// The picture, once the decoding below has ended; the built-in one until another is set,
    /// decoded only when it is still the one needed.
    mutable QPixmap m_picture;
    mutable QFuture<QImage> m_decoding;
    mutable bool m_builtinWanted = true;
    /// The resource whose picture `m_picture` is or will be; empty for any other picture.
    QString m_shownResource;
    ImageCancelToken m_loadHandle;
    bool m_rounded = false;
    int m_cornerRadius = 0;
};

/// The part of a picture of `pictureSize` that covers a target of `targetSize` device pixels:
/// its full height or width, centred.
QRect coverSourceRect(QSize pictureSize, QSize targetSize);

/// One picture for the process.
const QPixmap& builtinBackground(const QString& path);

/// Fades `effect`; the animation deletes itself when it stops. Null for a null effect.
QPropertyAnimation* fadeOpacity(QGraphicsOpacityEffect* effect, double from, double to,
                                int durationMs, QEasingCurve::Type curve);

}
