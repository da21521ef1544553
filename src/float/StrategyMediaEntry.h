#pragma once

#include "game/views/GameStrategyWidget.h"

#include <QObject>
#include <QPointer>

class FloatMiniMenuCoordinator;

namespace lumiaro {
class PlaySession;
namespace buddy {
class BuddyPlayStatus;
}
}

/// The mini menu's strategy entry: opens the play's pending strategy video or image in the
/// strategy window, where the user last left it and as large as they made it, replaces what it
/// shows when new media arrives while it is open, and closes it when play ends. GUI thread.
class StrategyMediaEntry : public QObject {
    Q_OBJECT

public:
    /// The window closes when the play session of `play` ends; `play` outlives the entry.
    StrategyMediaEntry(FloatMiniMenuCoordinator* menu, const lumiaro::buddy::BuddyPlayStatus& play);

    /// From now on the window closes when `session` leaves play, which it says from inside its
    /// handler of the record's word, so at the same moment as before.
    void setPlaySession(lumiaro::PlaySession* session);

    lumiaro::GameStrategyWidget* window() const { return strategy_widget_; }

public slots:
    /// Entries that ask in the same turn of the event loop open the media once.
    void onStrategyIconClicked();
    void onPlayMediaUrlsChanged();
    void syncStrategyMediaContent();
    /// Shows the pending media in the open window.
    void openStrategyMedia();

private:
    void openFromIcon();
    void closeForEndOfPlay();

    QPointer<lumiaro::GameStrategyWidget> strategy_widget_;
    FloatMiniMenuCoordinator* mini_menu_coordinator_;
    lumiaro::PlayMediaUrlService& media_;
    bool syncing_strategy_media_ = false;
    bool click_queued_ = false;
    QMetaObject::Connection play_connection_;
    QMetaObject::Connection session_connection_;
    bool session_playing_ = false;
};
