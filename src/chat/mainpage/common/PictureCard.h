#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

namespace lumiaro {

/// A small card of the page: a fixed design size scaled to the window, and a picture over the
/// whole card under its other children, letting the pointer through. As the event filter of its
/// `CardButton`s it swaps their pictures as the pointer comes and goes, and makes a double click
/// on one a single click.
class PictureCard : public QWidget {
    Q_OBJECT

protected:
    /// `background` is the card's picture; `logTag` names the card in the log.
    PictureCard(const QString& objectName, QSize designSize, QString background, const char* logTag,
                QWidget* parent);

    /// The card at its design size for the window's scale.
    void fitSize();

    /// The background "backgroundLabel", under the card's other children and letting the pointer
    /// through, with no picture yet.
    QLabel* makeBackground();
    bool hasBackground() const { return m_backgroundLabel != nullptr; }

    /// The picture over the whole card at its present size, in the background made on the first
    /// call; when the picture cannot be had, a line in the log and an empty label.
    void showBackground();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize m_designSize;
    QString m_background;
    const char* m_logTag;
    QLabel* m_backgroundLabel = nullptr;
};

}
