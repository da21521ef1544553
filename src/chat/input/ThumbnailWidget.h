#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

class QPushButton;

namespace lumiaro {

/// A small rounded picture that covers its whole area, with a round remove badge in its top-right
/// corner while the pointer is over it. Empty until `setImage`. GUI thread only.
class ThumbnailWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 40;
    static constexpr int kBadgeSide = 14;
    static constexpr int kMaxRadius = 6;

    explicit ThumbnailWidget(QWidget* parent = nullptr);

    /// Keeps the path, so that a resize can read the file again; a null `image` reads it now.
    void setImage(const QString& path, const QPixmap& image);
    void clear();
    bool hasImage() const { return !m_imagePath.isEmpty(); }

    QString imagePath() const { return m_imagePath; }
    /// The picture scaled to cover the target; null while empty.
    QPixmap displayPixmap() const { return m_displayPixmap; }
    QRect targetRect() const { return m_targetRect; }
    /// Where the middle of the display pixmap is cut out to fill the target.
    QRect sourceRect() const;
    double cornerRadius() const;
    QPushButton* removeButton() const { return m_removeButton; }

signals:
    void imageClicked();
    void removeClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildDisplayPixmap(const QPixmap& image);

    QString m_imagePath;
    QPixmap m_displayPixmap;
    QRect m_targetRect;
    QPushButton* m_removeButton;
};

}
