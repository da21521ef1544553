#pragma once

#include <QWidget>

namespace lumiaro {

/// The free content of a settings sub-page, which its guide page scales and sizes.
class SettingsGuideContent : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGuideContent(QWidget* parent = nullptr);

    /// The content's size at `scale`.
    virtual QSize contentSize(double scale) const = 0;
    /// Restyles and lays out the children; a scale that is not positive is ignored.
    virtual void applyScale(double scale) = 0;

signals:
    /// What `contentSize` answers has changed, other than by a new scale.
    void contentSizeChanged();
};

}
