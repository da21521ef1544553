/*
 * Turns addresses, paths and names from outside into comparison keys and file names that can be
 * written to disk. Names from a response header pass through the same sanitising as any other
 * hint, and an empty result means that the caller needs another source. The hash of the address
 * key is the last resort. Nothing here touches a file or keeps state beyond compiled patterns.
 */
#include "download/common/DownloadNaming.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Counted in UTF-16 code units, as `QString` counts.
constexpr qsizetype kMaxNameLength = 180;
/// The common file systems count a name's bytes, 255 at most. The resume data's name is the
/// download's with a suffix, and replacing that file writes a temporary one first, named after it
/// with a dot and six letters more.
constexpr qsizetype kReplacementTemporaryBytes = 7;
// 255 - 14 - 7 leaves 234 bytes. A longer metadata suffix lowers this by itself.
constexpr qsizetype kMaxNameBytes = 255 - kMetadataSuffix.size() - kReplacementTemporaryBytes;
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

bool isReservedDeviceName(const QString& name)
{
    // Only the part before the first dot counts, so `con.tar.gz` is reserved and `console.txt` is
    // not.
    static const QRegularExpression reservedDeviceNames(u"^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"_s);
    return reservedDeviceNames.match(name.section(u'.', 0, 0).toUpper()).hasMatch();
}

qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

/// At most `units` code units and `bytes` bytes of `text`, never half a character.
QString cut(QString text, qsizetype units, qsizetype bytes)
{
    text.truncate(units);
    // Chopping the second half of a surrogate pair leaves the first half at the end, which the
    // next turn removes.
    while (!text.isEmpty() && (utf8Size(text) > bytes || text.back().isHighSurrogate()))
        text.chop(1);
    return text;
}

// Shortens the stem and keeps the extension: 200 letters and `.zip` become 176 letters and `.zip`,
// 180 in all. An extension that leaves no room for a stem is cut along with the rest.
QString shortened(const QString& name)
{
    if (name.size() <= kMaxNameLength && utf8Size(name) <= kMaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const qsizetype stemBytes = kMaxNameBytes - utf8Size(extension);
    if (extension.size() > kMaxNameLength || stemBytes <= 0)
        return cut(name, kMaxNameLength, kMaxNameBytes);
    // Without a dot, `left(-1)` yields the whole name and the extension is empty.
    return cut(name.left(dot), kMaxNameLength - extension.size(), stemBytes) + extension;
}

QString parameterValue(const QRegularExpression& parameter, const QString& header)
{
    const QRegularExpressionMatch match = parameter.match(header);
    const QString quoted = match.captured(1);
    // Group 1 is the quoted form, group 2 the bare one. With no match both are empty, and so is
    // the result.
    return quoted.isEmpty() ? match.captured(2).trimmed() : quoted;
}

QString decodeExtendedValue(QString value)
{
    constexpr auto charsetEnd = "''"_L1;
    if (const qsizetype at = value.indexOf(charsetEnd); at >= 0)
        value.remove(0, at + charsetEnd.size());
    // The percent-encoded bytes are read as UTF-8, whatever charset was named: `UTF-8''a%20b.txt`
    // gives `a b.txt`.
    return QUrl::fromPercentEncoding(value.toLatin1());
}

}

// Path and query keep their letter case. Port 443 is dropped from https, but stays on http.
QString normalizedUrlKey(const QUrl& url)
{
    QUrl key = url.adjusted(QUrl::RemoveFragment);
    key.setScheme(key.scheme().toLower());
    key.setHost(key.host(QUrl::FullyDecoded).toLower(), QUrl::DecodedMode);
    if ((key.scheme() == "http"_L1 && key.port() == kHttpPort)
        || (key.scheme() == "https"_L1 && key.port() == kHttpsPort))
        key.setPort(-1);
    return QString::fromUtf8(key.toEncoded());
}

QString normalizedPathKey(const QString& path)
{
    // Relative paths are resolved against the current directory, and `..` and doubled separators
    // are folded. Symbolic links are not followed.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower();
}

QString sanitizeFileName(const QString& hint)
{
    static const QRegularExpression forbidden(uR"([\x00-\x1f<>:"|?*])"_s);

    // Taking the last section drops every directory: `..\..\a.txt` becomes `a.txt`. A hint of `..`
    // loses its dots below and ends up empty.
    QString name = QString(hint).replace(u'\\', u'/').section(u'/', -1).trimmed();
    name.replace(forbidden, u"_"_s);
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (isReservedDeviceName(name))
        name.prepend(u'_');
    // Shortening comes last, because the underscore put before a device name adds to the length.
    return shortened(name);
}

QString fileNameFromContentDisposition(const QByteArray& header)
{
    static const QRegularExpression extended(uR"re(filename\*\s*=\s*(?:"([^"]+)"|([^;]+)))re"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(uR"re(filename\s*=\s*(?:"([^"]+)"|([^;]+)))re"_s,
                                          QRegularExpression::CaseInsensitiveOption);

    // Latin-1 maps each byte to one character, so no byte of the header is lost.
    const QString text = QString::fromLatin1(header);
    const QString name = sanitizeFileName(decodeExtendedValue(parameterValue(extended, text)));
    // The plain parameter counts when the extended one is absent or sanitises to nothing.
    return name.isEmpty() ? sanitizeFileName(parameterValue(plain, text)) : name;
}

QString fallbackFileName(const QString& urlKey)
{
    // Gives 64 hexadecimal digits, and the same name for the same key.
    return QString::fromLatin1(
        QCryptographicHash::hash(urlKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}
