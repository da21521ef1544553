#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class BotHoverButton;
class QLabel;

/// The strip in a page's top left corner: a back button and, optionally, a title picture.
class WindowBackWidget : public QWidget {
    Q_OBJECT
public:
    explicit WindowBackWidget(QWidget* parent = nullptr);

    BotHoverButton* backButton() const { return m_button; }

    /// Empty, or a picture that does not load, for no title.
    void setTitleImage(const QString& path);
    /// Empty for the standard arrow.
    void setBackIcon(const QString& path);
    void setBackHoverIcon(const QString& path);
    /// In design pixels.
    void setBackIconSize(int size);
    void setHoverBackground(bool tinted);
    bool hasHoverBackground() const { return m_hoverBackground; }

    /// Runs in place of `backClicked` while it is set.
    void setBackHandler(std::function<void()> handler);

    /// A page sets its scale, calls `updateLayout`, and gives the strip its `preferredSize`.
    void setScale(double scale) { m_scale = scale; }
    void updateLayout();
    QSize preferredSize() const;

signals:
    void backClicked();

private:
    void onBackClicked();

    BotHoverButton* m_button;
    QLabel* m_titleLabel;
    QString m_titleImagePath;
    QPixmap m_titleImage;
    std::function<void()> m_backHandler;
    double m_scale;
    int m_iconSize = 46;
    bool m_hoverBackground = false;
};
