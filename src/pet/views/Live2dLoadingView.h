#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace lumiaro {

/// The pet's "connecting" placeholder while its model downloads: a picture with a line of text
/// under it. Clicks go through to the pet.
class Live2dLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit Live2dLoadingView(QWidget* pet);

    void setText(const QString& text);
    QString text() const { return m_text; }
    QLabel* textLabel() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_placeholder;
    QString m_text = QStringLiteral("桌宠连接中...");
    QLabel* m_label = nullptr;
};

}
