/*
 * Declares a card that reports presses but does not select itself: its owner answers clicked by
 * calling setSelected on each card.
 */
#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace lumiaro {

/// One pet style to choose: a picture of the style on a card, with its title below.
class MainPetStyleButton : public QWidget {
    Q_OBJECT
public:
    MainPetStyleButton(const QString& title, const QString& normalBackground,
                       const QString& selectedBackground, const QString& imageUrl,
                       QWidget* parent = nullptr);

    void setContentImageUrl(const QString& url);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setScale(double scale);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layoutParts(double scale);

    bool m_selected = false;
    QString m_title;
    QString m_normalBackground;
    QString m_selectedBackground;
    // The URL wanted last; an answer for a different one is ignored.
    QString m_imageUrl;
    // The picture as loaded, before fitting. Null until a load succeeds and after an empty URL.
    QPixmap m_content;
    QLabel* m_background = nullptr;
    QLabel* m_contentLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
};

}
