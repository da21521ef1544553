#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QList>
#include <QPixmap>

class QLabel;
class QPushButton;
class QScrollArea;

namespace lumiaro {

namespace game {
class GameListManager;
}

/// Every known game in a scrollable grid of four columns under "陪玩清单"; a click on one tells
/// it and closes the dialog. An overlay over the page, current with the game list.
class MoreGamesDialog : public OverlayDialog {
    Q_OBJECT

public:
    /// `games` is the list it shows, which outlives it.
    MoreGamesDialog(game::GameListManager& games, QWidget* parent);

    QList<QPushButton*> items() const { return m_items; }

signals:
    void gameClicked(const QString& gameId, const QString& gameName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void relayout();
    void layoutItems();
    void rebuildItems();
    QPushButton* createItem(const QString& gameId, const QString& name, const QString& iconPath,
                            const QString& iconPathHover);
    void applyItemIconState(QPushButton* item, bool hovered) const;

    game::GameListManager& m_games;
    QLabel* m_panel = nullptr;
    QPixmap m_panelPixmap;
    QPushButton* m_closeBtn = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_gridContainer = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QList<QPushButton*> m_items;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_footerLabel = nullptr;
};

}
