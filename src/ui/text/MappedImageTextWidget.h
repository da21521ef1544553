#pragma once

#include "ui/text/MappedTextLayout.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

/// A short text in which bracketed names, such as "[coin]", stand for small pictures, local or
/// https. It scales with its window and is exactly as high as its lines.
class MappedImageTextWidget : public QWidget {
    Q_OBJECT
public:
    /// Sizes are design pixels.
    struct Style {
        int width = 0;
        int fontStyle = 0;
        int fontSize = 18;
        /// White when invalid.
        QColor color;
        /// Also the least height of a line.
        int imageSize = 18;
        /// 0 or less for no limit.
        int maxLines = 0;
        bool centred = false;
    };

    /// `images` maps names, brackets included, to picture sources.
    MappedImageTextWidget(QWidget* parent, QString text, QMap<QString, QString> images,
                          const Style& style);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override { return m_contentSize; }
    QSize minimumSizeHint() const override { return m_contentSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void trackWindow();
    void applyScale();
    void relayout();
    QPixmap pixmapForImage(const QString& source);
    /// Asks once for each https picture that is neither loaded, on its way nor failed.
    void fetchRemoteImages();
    void onRemoteImageLoaded(const QString& source, const QPixmap& picture);

    QString m_text;
    QMap<QString, QString> m_images;
    Style m_style;
    QPointer<QWidget> m_window;

    double m_scale = -1.0;
    QFont m_font;
    /// Unscaled until the window has a width: one pixel wide, pictures of 18.
    MappedTextBox m_box{.width = 1, .imageSize = 18};
    QList<MappedTextRun> m_runs;
    int m_lineHeight = 1;
    QSize m_contentSize{1, 1};
    QHash<QString, QPixmap> m_scaledPictures;
    QHash<QString, QPixmap> m_loadedPictures;
    QSet<QString> m_pendingSources;
    /// Never asked for again by this widget.
    QSet<QString> m_failedSources;
};
