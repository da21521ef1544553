#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

/// Reads one HTTP/1.1 response as it arrives: the status line, the headers, and a body framed by
/// its Content-Length, by chunks, or by the end of the connection. Interim (1xx) responses are
/// passed over.
class HttpResponseParser {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    enum class Progress {
        Head, ///< The status line and the headers are still arriving.
        Body,
        Done, ///< The body is whole; anything after it is ignored.
        Malformed,
    };

    /// Takes what arrived; the bytes of the body go to the end of `body`.
    Progress feed(QByteArrayView data, QByteArray& body);
    /// The peer closed the connection: true when that ends a body without a length.
    bool endsAtClose();
    /// The response is whole, framed by its own length, and neither an HTTP/1.0 one nor one that
    /// says `Connection: close`: the connection may carry the next request.
    bool leavesConnectionOpen() const;
    /// So far as the head tells, the connection may stay open once the body has been read.
    bool mayLeaveConnectionOpen() const;

    Progress progress() const { return m_progress; }
    int status() const { return m_status; }
    const QByteArray& reason() const { return m_reason; }
    const Headers& headers() const { return m_headers; }
    /// The values of the header `name` in any case, joined by ", "; empty when it is not there.
    QByteArray header(QByteArrayView name) const { return valueOf(m_headers, name); }
    static QByteArray valueOf(const Headers& headers, QByteArrayView name);

private:
    enum class Framing { Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    void readHead();
    bool parseHead(QByteArrayView head);
    void readChunked(QByteArrayView data, QByteArray& body);
    /// Takes the next line of a chunked body from `data` into `m_line`; false until it ends.
    bool takeLine(QByteArrayView& data);

    Progress m_progress = Progress::Head;
    QByteArray m_head;
    int m_status = 0;
    QByteArray m_reason;
    Headers m_headers;
    Framing m_framing = Framing::UntilClose;
    bool m_framed = false; ///< The body's end is known without the end of the connection.
    bool m_http11 = false;
    bool m_overrun = false; ///< Bytes came after the end of the response.
    qint64 m_bodyLeft = 0;
    ChunkStep m_chunkStep = ChunkStep::Size;
    QByteArray m_line;
};
