/*
 * Turns the bytes of one HTTP/1.x response, cut at arbitrary points, into a status, headers and an
 * unframed body. Bytes gather in `m_head` until the blank line that ends the head; `readHead` then
 * picks the framing, and what follows goes to the matching branch of `feed`, chunked data through
 * `readChunked`. Progress within a head, chunk or line is kept in members between calls, so a
 * response may be split anywhere. Nothing resets the state after Done or Malformed, so an instance
 * serves one response. When the peer closes, `endsAtClose` tells whether the body was whole.
 */
#include "download/transfer/HttpResponseParser.h"

#include <algorithm>
#include <optional>

namespace {

/// Beyond this a head, or a line of a chunked body, is no response of a file server.
constexpr qsizetype kLongestHead = 65536;
constexpr qsizetype kLongestLine = 4096;
constexpr int kNoContent = 204;
constexpr int kNotModified = 304;

bool isInterim(int status)
{
    return status >= 100 && status < 200;
}

// Null for text that is not a number, is negative or overflows qint64. Repeated Content-Length
// headers arrive joined as "5, 5" and so fail here too, which makes the response malformed.
std::optional<qint64> parseLength(QByteArrayView text, int base)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, base);
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

}

HttpResponseParser::Progress HttpResponseParser::feed(QByteArrayView data, QByteArray& body)
{
    if (m_progress == Progress::Head) {
        m_head.append(data);
        readHead();
        if (m_progress != Progress::Body)
            return m_progress;
        // What came after the head is the start of the body.
        const QByteArray rest = std::exchange(m_head, {});
        // The progress is Body by now, so this recurses only once, straight into the framing
        // switch. An empty `rest` adds nothing.
        return feed(rest, body);
    }
    if (m_progress != Progress::Body) {
        m_overrun = m_overrun || (m_progress == Progress::Done && !data.isEmpty());
        return m_progress;
    }
    switch (m_framing) {
    case Framing::UntilClose:
        body.append(data);
        break;
    case Framing::Length: {
        // The minimum is taken in 64 bits because the remaining length may exceed qsizetype, while
        // the result never exceeds the data's size. With 10 bytes left and 14 arriving, 10 are
        // appended, the body is done and the other 4 set `m_overrun`.
        const qsizetype taken = qsizetype(std::min<qint64>(m_bodyLeft, data.size()));
        body.append(data.first(taken));
        m_bodyLeft -= taken;
        if (m_bodyLeft == 0)
            m_progress = Progress::Done;
        m_overrun = m_overrun || taken < data.size();
        break;
    }
    case Framing::Chunked:
        readChunked(data, body);
        break;
    }
    return m_progress;
}

// A body with a length or in chunks that is cut short stays in Body and gives false, so the caller
// can tell a truncated file from a whole one.
bool HttpResponseParser::endsAtClose()
{
    if (m_progress == Progress::Body && m_framing == Framing::UntilClose)
        m_progress = Progress::Done;
    return m_progress == Progress::Done;
}

bool HttpResponseParser::leavesConnectionOpen() const
{
    return m_progress == Progress::Done && !m_overrun && mayLeaveConnectionOpen();
}

bool HttpResponseParser::mayLeaveConnectionOpen() const
{
    // Before the head is parsed nothing is known about the connection, so the answer is no. An
    // HTTP/1.0 response gets the same answer even if it asks for keep-alive.
    if (m_progress == Progress::Head || m_progress == Progress::Malformed || !m_framed || !m_http11)
        return false;
    const QList<QByteArray> options = header("Connection").split(',');
    // Options are compared whole and in any case: "keep-alive, Close" matches, "closed" does not.
    return std::ranges::none_of(options, [](const QByteArray& option) {
        return option.trimmed().compare("close", Qt::CaseInsensitive) == 0;
    });
}

QByteArray HttpResponseParser::valueOf(const Headers& headers, QByteArrayView name)
{
    QByteArray joined;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!joined.isEmpty())
            joined += ", ";
        joined += value;
    }
    return joined;
}

void HttpResponseParser::readHead()
{
    // Loops because an interim response and the final one may arrive together: after a 100 is
    // dropped, the next head may already be in `m_head`.
    while (m_progress == Progress::Head) {
        // The search covers all that has gathered, so a blank line split between two calls is
        // still found.
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > kLongestHead)
                m_progress = Progress::Malformed;
            return;
        }
        const QByteArray head = m_head.left(end);
        m_head.remove(0, end + 4);
        if (!parseHead(head)) {
            m_progress = Progress::Malformed;
            return;
        }
        if (isInterim(m_status)) {
            m_headers.clear();
            continue;
        }
        // These statuses have no body whatever their headers say. Waiting for the Content-Length
        // of a 304 would stall the transfer.
        const bool bodiless = m_status == kNoContent || m_status == kNotModified;
        const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
        m_framed = true;
        if (bodiless) {
            m_progress = Progress::Done;
        } else if (!coding.isEmpty() && coding != "identity") {
            // Transfer-Encoding is looked at before Content-Length and overrides it. Only the last
            // coding decides the framing; if that is not chunked, the end of the body cannot be
            // found here.
            if (!coding.endsWith("chunked")) {
                m_progress = Progress::Malformed;
                return;
            }
            m_framing = Framing::Chunked;
            m_progress = Progress::Body;
        } else if (const QByteArray length = header("Content-Length"); !length.isEmpty()) {
            const auto bytes = parseLength(length, 10);
            if (!bytes) {
                m_progress = Progress::Malformed;
                return;
            }
            m_framing = Framing::Length;
            m_bodyLeft = *bytes;
            // A length of 0 must finish at once, since no further bytes may come to trigger the
            // change to Done.
            m_progress = m_bodyLeft == 0 ? Progress::Done : Progress::Body;
        } else {
            m_framed = false;
            m_framing = Framing::UntilClose;
            m_progress = Progress::Body;
        }
    }
}

bool HttpResponseParser::parseHead(QByteArrayView head)
{
    const QList<QByteArrayView> lines = [&] {
        QList<QByteArrayView> split;
        // The `<=` yields one empty line even for an empty head, so `lines.front()` below always
        // exists.
        for (qsizetype from = 0; from <= head.size();) {
            qsizetype end = head.indexOf("\r\n", from);
            if (end < 0)
                end = head.size();
            split.append(head.sliced(from, end - from));
            from = end + 2;
        }
        return split;
    }();
    // "HTTP/1.1 200 OK": the reason may be empty, and may hold spaces.
    const QByteArrayView statusLine = lines.front();
    // Fixed positions: the minor version is at 7, a space at 8, the status at 9 to 11, and the
    // reason, if there is one, from 13 after another space. Twelve characters are thus the least
    // that can be read.
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ')
        return false;
    bool ok = false;
    m_status = statusLine.sliced(9, 3).toInt(&ok);
    if (!ok || m_status < 100 || m_status > 999
        || (statusLine.size() > 12 && statusLine[12] != ' '))
        return false;
    m_http11 = statusLine[7] == '1';
    m_reason = statusLine.size() > 13 ? statusLine.sliced(13).toByteArray() : QByteArray();
    m_headers.clear();
    for (const QByteArrayView line : lines.sliced(1)) {
        const qsizetype colon = line.indexOf(':');
        // Rejects a line without a colon and one with an empty name, so one bad header makes the
        // whole head malformed.
        if (colon <= 0)
            return false;
        // Copies are needed: the views point into the caller's temporary head.
        m_headers.append({line.first(colon).trimmed().toByteArray(),
                          line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return true;
}

// For "4\r\nWiki\r\n0\r\n\r\n" the steps run Size (4), Data, DataEnd, Size (0), Trailer, and the
// empty line gives Done. `m_bodyLeft` counts within the current chunk here, not the whole body.
void HttpResponseParser::readChunked(QByteArrayView data, QByteArray& body)
{
    while (m_progress == Progress::Body && !data.isEmpty()) {
        switch (m_chunkStep) {
        case ChunkStep::Size: {
            if (!takeLine(data))
                return;
            // A chunk's size may be followed by extensions, which say nothing that matters here.
            const qsizetype extension = m_line.indexOf(';');
            const auto size = parseLength(
                QByteArrayView(m_line).first(extension < 0 ? m_line.size() : extension), 16);
            if (!size) {
                m_progress = Progress::Malformed;
                return;
            }
            // `takeLine` appends to `m_line`, so each step must empty it before the next line is
            // read.
            m_line.clear();
            m_bodyLeft = *size;
            m_chunkStep = m_bodyLeft == 0 ? ChunkStep::Trailer : ChunkStep::Data;
            break;
        }
        case ChunkStep::Data: {
            const qsizetype taken = qsizetype(std::min<qint64>(m_bodyLeft, data.size()));
            body.append(data.first(taken));
            data = data.sliced(taken);
            m_bodyLeft -= taken;
            if (m_bodyLeft == 0)
                m_chunkStep = ChunkStep::DataEnd;
            break;
        }
        case ChunkStep::DataEnd:
            if (!takeLine(data))
                return;
            if (!std::exchange(m_line, {}).isEmpty())
                m_progress = Progress::Malformed;
            else
                m_chunkStep = ChunkStep::Size;
            break;
        // Trailer fields are read and dropped; only an empty line ends the body.
        case ChunkStep::Trailer:
            if (!takeLine(data))
                return;
            if (std::exchange(m_line, {}).isEmpty())
                m_progress = Progress::Done;
            break;
        }
    }
    m_overrun = m_overrun || (m_progress == Progress::Done && !data.isEmpty());
}

// A partial line stays in `m_line` for the next call, and `data` is left empty to show that it was
// used up. A line that ends in a bare "\n" is malformed.
bool HttpResponseParser::takeLine(QByteArrayView& data)
{
    if (m_line.endsWith('\r') && data.startsWith('\n')) {
        m_line.chop(1);
        data = data.sliced(1);
        return true;
    }
    const qsizetype end = data.indexOf('\n');
    const QByteArrayView part = end < 0 ? data : data.first(end);
    m_line.append(part);
    if (m_line.size() > kLongestLine) {
        m_progress = Progress::Malformed;
        return false;
    }
    if (end < 0) {
        data = {};
        return false;
    }
    data = data.sliced(end + 1);
    if (!m_line.endsWith('\r')) {
        m_progress = Progress::Malformed;
        return false;
    }
    m_line.chop(1);
    return true;
}
