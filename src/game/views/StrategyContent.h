#pragma once

#include "game/views/StrategyLoadingIndicator.h"
#include "game/views/StrategyRequest.h"
#include "ui/imagekit/ImageRequest.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumiaro {

/// The strategy window's content as it loads: the request in flight, whose answers alone count,
/// the medium it shows, the loading indicator, and the failure that loads the medium again on a
/// retry. It decides; the window's pages, player and bars show what it tells them. GUI thread.
class StrategyContent : public QObject {
    Q_OBJECT

public:
    /// The values of the window's own content types.
    enum class Type { Empty = 0, Video = 1, Image = 2 };
    Q_ENUM(Type)

    /// What it asks of the window. A call that reaches the player or the image view may call back
    /// into the content, even begin another request or close the window, before it returns.
    class Pages {
    public:
        virtual ~Pages() = default;
        /// Whether the window shows: visible and not minimized.
        virtual bool shown() const = 0;
        /// Stops following the medium of the request before and drops it with the bars' playback
        /// state.
        virtual void clear() = 0;
        /// Shows the page for `type` with its text, with no failure over it.
        virtual void showPage(Type type) = 0;
        /// Drops the medium that failed.
        virtual void drop() = 0;
        /// Shows the failure over the medium's place.
        virtual void showFailure() = 0;
        /// Plays `url`, telling what the player does to `videoLoading` and `videoInvalid` with
        /// `requestId`; false when the player refuses the address.
        virtual bool play(const QUrl& url, quint64 requestId) = 0;
        /// The cache key of the picture the image page shows or loads.
        virtual QString imageKey() const = 0;
        /// Loads `request` on the image page, whose end is told to `imageFinished`.
        virtual void loadImage(const ImageRequest& request) = 0;
        /// The content became `type`: the playback controls and the bars follow.
        virtual void showType(Type type) = 0;
        /// The loading indicator, shown or not, in a window that shows.
        virtual void showLoading(bool visible) = 0;
        /// The loading indicator ended; it shows only while the medium is still `busy`.
        virtual void loadingEnded(bool busy) = 0;
        /// The medium is loading: a press on the video surface ends, so that its release after
        /// the load is no click.
        virtual void endSurfacePress() = 0;
    };

    /// `pages` must outlive it; the loading indicator lingers `lingerMs` after a load.
    explicit StrategyContent(Pages& pages, int lingerMs = StrategyLoadingIndicator::kLingerMs);

    Type type() const { return m_type; }
    bool current(quint64 id) const { return m_request.current(id); }
    /// Whether what the player tells for `requestId` counts: the video of the current request.
    bool followsVideo(quint64 requestId) const;
    /// Whether the medium loads now (the loading indicator aside).
    bool busy() const { return m_loading.busy(); }
    /// Whether the loading indicator shows: while the medium loads and while it lingers after.
    bool loadingShown() const { return m_loading.shown(); }

    /// Shows the video at `url`; false when it was refused or another request began meanwhile.
    bool playVideo(const QUrl& url);
    /// Shows the picture at `url`; the same picture asked again while it loads keeps its
    /// request. False for an address that cannot load, or when another request began meanwhile.
    bool showImage(const QUrl& url);
    /// Loads again what failed; nothing after a close or with nothing to load.
    void retry();
    /// The window closed: nothing is shown and nothing loads again on a retry.
    void close();

    /// The player's load of `requestId` began or ended.
    void videoLoading(quint64 requestId, bool loading);
    /// The player cannot play the medium of `requestId`.
    void videoInvalid(quint64 requestId);
    /// The player failed with `message`: told alone while it still holds the video (the picture
    /// stays), else shown as the content's failure.
    void videoFailed(const QString& message, bool holdsVideo);
    /// The image page ended the load of the picture at `source`, with the image loader's error.
    void imageFinished(const QUrl& source, ImageError error);

    /// The loading indicator follows the window as it shows or not.
    void updateLoading();
    /// The loading indicator ends at once.
    void endLoading();
    /// Nothing loads any more (the window goes away).
    void stopLoading();

signals:
    void typeChanged(lumiaro::StrategyContent::Type type);
    void imageLoaded(const QUrl& source);
    /// A failure, with its own message; the window shows only the retry text.
    void failed(const QString& message);

private:
    quint64 beginRequest(Type type);
    void setContentType(Type type);
    void showError(const QString& message);

    Pages& m_pages;
    StrategyRequest m_request;
    StrategyLoadingIndicator m_loading;
    Type m_type = Type::Empty;
    /// The request whose picture the image page loads, until it ends.
    std::optional<quint64> m_awaitedImage;
};

}
