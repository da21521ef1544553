#pragma once

#include "ui/imagekit/ImageCancelToken.h"
#include "ui/imagekit/ImageRequest.h"

#include <QLabel>
#include <QTimer>

/// A label that shows one picture at its own size and pixel ratio, and loads it again 80 ms after
/// it has been resized. A request with a size of its own keeps that size.
class ImageView : public QLabel {
    Q_OBJECT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
public:
    static constexpr int kReloadDelayMs = 80;

    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    const ImageRequest& request() const { return m_request; }
    void setRequest(const ImageRequest& request);

    double cornerRadius() const { return m_request.cornerRadius; }
    /// A negative radius counts as 0.
    void setCornerRadius(double radius);

    bool followsSize() const { return m_followSize; }
    /// A load again after a resize is waiting for its delay.
    bool reloadPending() const { return m_reloadTimer.isActive(); }

public slots:
    void reload();
    /// Forgets the picture and what was pending; a late result is not shown.
    void clear();

signals:
    /// Once for every load of the current request that reached the view: `ImageError::None` only
    /// for a picture that has pixels.
    void loadFinished(const QUrl& source, ImageError error);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ImageRequest m_request;
    ImageCancelToken m_token;
    QTimer m_reloadTimer{this};
    bool m_followSize = true;
};
