#include "ui/animation/MovieFrameCache.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>

#include <utility>

namespace {

constexpr int kTickMs = 33;
constexpr QSize kUnknownSize{100, 100};

struct Probe {
    int imageCount = 0;
    QSize size;
};

Probe probe(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return {reader.imageCount(), reader.size()};
}

}

MovieFrameCache& MovieFrameCache::instance()
{
    static MovieFrameCache cache;
    return cache;
}

MovieFrameCache::MovieFrameCache()
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &MovieFrameCache::onTick);
}

MovieFrameCache::~MovieFrameCache()
{
    m_timer.stop();
    const QStringList keys = m_entries.keys();
    for (const QString& key : keys)
        remove(key);
}

bool MovieFrameCache::ensure(const QString& key, const QByteArray& bytes, const QSize& scaledSize)
{
    if (key.isEmpty() || bytes.isEmpty())
        return false;
    if (m_entries.contains(key))
        return true;
    const Probe found = probe(bytes);
    if (found.imageCount <= 1)
        return false;
    while (m_entries.size() >= kMaxEntries && !m_order.isEmpty())
        remove(m_order.first());

    Entry entry;
    entry.bytes = bytes;
    // The buffer keeps its own share of the bytes, since entries move inside the hash.
    entry.buffer = new QBuffer(this);
    entry.buffer->setData(entry.bytes);
    entry.buffer->open(QIODevice::ReadOnly);
    entry.movie = new QMovie(entry.buffer, QByteArray(), this);
    entry.naturalSize = found.size.isValid() ? found.size : kUnknownSize;
    if (scaledSize.width() > 0 && scaledSize.height() > 0)
        entry.movie->setScaledSize(scaledSize);
    entry.movie->setCacheMode(QMovie::CacheAll);
    connect(entry.movie, &QMovie::frameChanged, this, [this, key] { onFrameChanged(key); });

    entry.movie->jumpToFrame(0);
    entry.frame = entry.movie->currentPixmap();
    entry.movie->start();
    m_entries.insert(key, std::move(entry));
    m_order.append(key);
    wake();
    return true;
}

void MovieFrameCache::remove(const QString& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    found->movie->stop();
    delete found->movie;
    found->buffer->close();
    delete found->buffer;
    m_entries.erase(found);
    m_order.removeOne(key);
    if (m_entries.isEmpty()) {
        m_timer.stop();
        m_resting = false;
    }
}

std::optional<MovieFrameCache::Frame> MovieFrameCache::frame(const QString& key) const
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return Frame{found->frame, found->naturalSize};
}

bool MovieFrameCache::isPlaying(const QString& key) const
{
    const auto found = m_entries.constFind(key);
    return found != m_entries.constEnd() && found->movie->state() == QMovie::Running;
}

void MovieFrameCache::registerView(QWidget* view)
{
    if (!view)
        return;
    if (!m_views.contains(view))
        m_views.append(view);
    if (m_resting && view->isVisible())
        wake();
}

void MovieFrameCache::onFrameChanged(const QString& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || !found->movie)
        return;
    found->frame = found->movie->currentPixmap();
    m_dirty = true;
}

void MovieFrameCache::onTick()
{
    if (!anyViewShown()) {
        rest();
        return;
    }
    if (!std::exchange(m_dirty, false))
        return;
    for (const QPointer<QWidget>& view : std::as_const(m_views))
        view->update();
}

bool MovieFrameCache::anyViewShown()
{
    bool shown = false;
    for (qsizetype i = m_views.size() - 1; i >= 0; --i) {
        if (QWidget* view = m_views.at(i))
            shown = shown || view->isVisible();
        else
            m_views.removeAt(i);
    }
    return shown;
}

void MovieFrameCache::rest()
{
    m_timer.stop();
    m_resting = true;
    for (const Entry& entry : std::as_const(m_entries))
        if (entry.movie->state() == QMovie::Running)
            entry.movie->setPaused(true);
}

void MovieFrameCache::wake()
{
    m_resting = false;
    for (const Entry& entry : std::as_const(m_entries))
        if (entry.movie->state() == QMovie::Paused)
            entry.movie->setPaused(false);
    if (!m_timer.isActive())
        m_timer.start();
}
