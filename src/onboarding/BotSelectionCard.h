#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

/// One large character card of the selection window: background, portrait, name and two buttons.

class BotSelectionCard : public QWidget {
    Q_OBJECT

public:
    BotSelectionCard(int cardIndex, QWidget* parent = nullptr);

    int cardIndex() const { return m_cardIndex; }
    /// Remote sources load through the image kit; a source is loaded again only when it changed
    /// or its earlier load gave nothing.
    void setCardImages(const QString& cardBg, const QString& avatar, const QString& previewIcon,
                       const QString& nameMask);
    void setName(const QString& name);
    void setUsable(bool usable);
    bool isUsable() const { return m_usable; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setPreviewVisible(bool visible);
    void updateUseButtonIcon();
    void updatePreviewButtonIcon();
    void relayout();
    QPushButton* useButton() const;
    /// Both the background and the avatar have arrived.
    bool hasPictures() const { return !m_backgroundPixmap.isNull() && !m_avatarPixmap.isNull(); }
    QString backgroundSource() const { return m_backgroundSource; }
    /// The light rim around the card's plate while the pointer is over the card.
    bool isHovered() const { return m_hovered; }

signals:
    void previewClicked(int cardIndex);
    void useBotClicked(int cardIndex);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadImage(const QString& source, QLabel* label, QPixmap* pixmap, const char* what);

    int m_cardIndex;
    QLabel* m_background;
    QLabel* m_avatar;
    QLabel* m_nameShadow;
    QLabel* m_nameMask;
    QLabel* m_name;
    QWidget* m_hoverRim;
    QPushButton* m_useButton;
    QPushButton* m_previewButton;
    QString m_backgroundSource;
    QString m_avatarSource;
    QString m_previewIcon;
    QPixmap m_backgroundPixmap;
    QPixmap m_avatarPixmap;
    bool m_usable = true;
    bool m_selected = false;
    bool m_loading = false;
    bool m_useHovered = false;
    bool m_previewHovered = false;
    bool m_hovered = false;
};
