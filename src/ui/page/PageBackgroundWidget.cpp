/*
 * Paints a page's background so that it covers the widget, cropping what overhangs. An empty path
 * gives the builtin picture, a web address is downloaded while a placeholder shows, and other
 * paths are decoded on a worker. The decoded image stays in a future until painting first needs
 * it, and that paint waits if the worker is not done. Each new picture discards the pending
 * decode, and each new setting also cancels the running download.
 */
#include "ui/page/PageBackgroundWidget.h"

#include "core/log/Log.h"
#include "ui/imagekit/ImageBinding.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/StartPictures.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QtConcurrentRun>

#include <cmath>
#include <utility>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "PageBg";
constexpr const char* kBuiltinBackground = ":/Lumiaro/resources/chat_bg.jpg";
/// The size asked for while the widget has none yet.
constexpr QSize kFallbackTarget{1280, 720};

double aspectOf(int width, int height)
{
    // A height below 2 counts as 1, which keeps a zero height from dividing by zero.
    return double(width) / double(height < 2 ? 1 : height);
}

bool isRemote(const QString& path)
{
    return path.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
}

}

// The target width must be positive, as its aspect is a divisor below. A 1920x1080 picture for a
// 1000x1000 target is wider than needed and gives x = 420 and a 1080x1080 cut; a 1000x1000 picture
// for 2000x1000 gives y = 250 and a 1000x500 cut.
QRect coverSourceRect(QSize pictureSize, QSize targetSize)
{
    const int width = pictureSize.width();
    const int height = pictureSize.height();
    const double target = aspectOf(targetSize.width(), targetSize.height());
    if (aspectOf(width, height) > target) {
        const int cropped = int(std::lround(height * target));
        return {(width - cropped) / 2, 0, cropped, height};
    }
    const int cropped = int(std::lround(width / target));
    return {0, (height - cropped) / 2, width, cropped};
}

const QPixmap& builtinBackground(const QString& path)
{
    // Loaded at the first call only: later calls return the same picture, whatever `path` they
    // pass.
    static const QPixmap picture(path);
    return picture;
}

PageBackgroundWidget::PageBackgroundWidget(QWidget* parent)
    : QWidget(parent)
{
}

PageBackgroundWidget::~PageBackgroundWidget()
{
    cancelRemoteLoad();
}

QString PageBackgroundWidget::defaultBackgroundPath() const
{
    return QString::fromLatin1(kBuiltinBackground);
}

void PageBackgroundWidget::setRoundedCorners(bool rounded, int radius)
{
    m_rounded = rounded;
    m_cornerRadius = radius;
    update();
}

const QPixmap& PageBackgroundWidget::picture() const
{
    // A pending decode goes before the builtin picture. `takeResult` blocks until the worker has
    // finished, and the future is then reset so that later calls return the stored pixmap.
    if (m_decoding.isValid()) {
        // Taken, not copied: a picture shared with the future would be copied whole to become a
        // pixmap.
        m_picture = QPixmap::fromImage(m_decoding.takeResult());
        m_decoding = {};
    } else if (std::exchange(m_builtinWanted, false)) {
        m_picture = builtinBackground(QString::fromLatin1(kBuiltinBackground));
    }
    return m_picture;
}

void PageBackgroundWidget::showPicture(const QPixmap& picture)
{
    // Pending work is dropped first, or the next call of `picture()` would replace the new picture
    // with the older one.
    m_decoding = {};
    m_builtinWanted = false;
    m_picture = picture;
    m_shownResource.clear();
    update();
}

void PageBackgroundWidget::decodeFile(const QString& path)
{
    // Must come first, since it clears both the future and the resource path that are set below.
    // The repaint it schedules later collects the decoded picture.
    showPicture({});
    // The next start decodes the picture while it waits on the network, as it decodes the other
    // pictures of its first page, which then takes the decoded picture.
    startpictures::noteFile(path);
    // The worker gets a copy of the path and no pointer to the widget, which may be destroyed
    // while the decode runs.
    m_decoding = QtConcurrent::run([path] { return readWarmImageFile(path); });
    m_shownResource = path;
}

void PageBackgroundWidget::cancelRemoteLoad()
{
    m_loadHandle.cancel();
    m_loadHandle = {};
}

void PageBackgroundWidget::setBackgroundImage(const QString& path, const QPixmap& preloaded)
{
    writeLog(LogInfo, kLogTag, "setBackgroundImage path='%s'", qUtf8Printable(path));
    // Cancelled before anything else, so that a late download for the previous address cannot
    // replace the picture set here.
    cancelRemoteLoad();
    if (path.isEmpty()) {
        writeLog(LogInfo, kLogTag, "setBackgroundImage empty path, fallback to builtin background");
        showPicture(builtinBackground(defaultBackgroundPath()));
        return;
    }
    if (isRemote(path)) {
        // The placeholder also remains as the background if the download fails.
        showPicture(preloaded.isNull() ? builtinBackground(defaultBackgroundPath()) : preloaded);
        loadRemote(path);
        return;
    }
    // A resource does not change while the program runs, and the room sets its picture again as
    // its skin settles: a room's picture is larger than Qt's pixmap cache, so each time would
    // decode it anew.
    if (path.startsWith(QLatin1StringView(":/")) && path == m_shownResource
        && (m_decoding.isValid() || !m_picture.isNull())) {
        update();
        return;
    }
    // Reached by a file on disk even when its path is unchanged, as its content may differ, and by
    // a resource whose earlier decode left a null picture.
    decodeFile(path);
}

void PageBackgroundWidget::loadRemote(const QString& address)
{
    const QSize target = size().isEmpty() ? kFallbackTarget : size();
    const double dpr = devicePixelRatioF();
    writeLog(LogInfo, kLogTag, "setBackgroundImage remote url='%s', target=%dx%d dpr=%.3f",
             qUtf8Printable(address), target.width(), target.height(), dpr);

    ImageRequest request = ImageRequest::fromSource(address);
    request.targetSize = target;
    request.devicePixelRatio = dpr > 0 ? dpr : 1.0;
    // Asks for a picture that fills the target on both sides, since painting crops the excess and
    // would otherwise have to enlarge it.
    request.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
    QPointer<PageBackgroundWidget> self(this);
    m_loadHandle = loadImage(request, this, [self, address, target](const ImageResult& result) {
        if (!self)
            return;
        const char* className = self->metaObject()->className();
        if (!result.succeeded()) {
            writeLog(LogInfo, "BgTrace", "%s remote background load failed: url='%s'", className,
                     qUtf8Printable(address));
            return;
        }
        writeLog(LogInfo, "BgTrace",
                 "%s remote background loaded: url='%s', size=%dx%d target=%dx%d", className,
                 qUtf8Printable(address), result.image.width(), result.image.height(),
                 target.width(), target.height());
        self->showPicture(QPixmap::fromImage(result.image));
    });
}

void PageBackgroundWidget::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    if (m_rounded && m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Plain blending of a transparent colour changes nothing, so `Source` mode is needed to
        // clear the pixels. This happens before the clip is set, so that the corners outside it
        // are cleared too.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    // The order matters: while `pictureCovered()` is true, `picture()` is not called and painting
    // does not wait for a decode.
    if (pictureCovered() || picture().isNull())
        return;
    const double dpr = devicePixelRatioF();
    const QSize target(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    // `picture()` has already settled `m_picture`, so it can be read directly. The pixel ratio is
    // set on a copy, which leaves the member as it was.
    QPixmap shown = m_picture;
    shown.setDevicePixelRatio(dpr);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(rect()), shown, QRectF(coverSourceRect(m_picture.size(), target)));
}

QPropertyAnimation* fadeOpacity(QGraphicsOpacityEffect* effect, double from, double to,
                                int durationMs, QEasingCurve::Type curve)
{
    if (!effect)
        return nullptr;
    auto* animation = new QPropertyAnimation(effect, "opacity");
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The animation has no parent and deletes itself once stopped, so a caller must not use the
    // returned pointer after that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}
