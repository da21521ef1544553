#pragma once

#include <QPushButton>

#include <optional>

/// A picture button that grows under the pointer and may swap its icon there. It can also be spun.
class BotHoverButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(double rotation READ rotation WRITE setRotation)
public:
    static constexpr double kHoverScale = 10.0 / 9.0;

    explicit BotHoverButton(QWidget* parent = nullptr);

    /// Empty for none. Takes effect at once under the pointer.
    void setHoverIconPath(const QString& path);
    void setScaleOnHover(bool grows) { m_scaleOnHover = grows; }

    double rotation() const { return m_rotation; }

public slots:
    /// In degrees. A turned button shows only its icon.
    void setRotation(double angle);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHoverIcon();
    void fill(const QRect& area);

    QString m_hoverIconPath;
    bool m_scaleOnHover = true;
    bool m_hovered = false;
    double m_rotation = 0;
    /// What to go back to, while the hover icon shows and while the button is grown.
    std::optional<QIcon> m_normalIcon;
    std::optional<QRect> m_normalGeometry;
};
