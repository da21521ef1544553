/*
 * Reads a character's materials from JSON text and cuts web addresses down for the log. Reading
 * goes slot by slot, and each address passes SanitizeHttpsUrl, so a bad one costs only itself and
 * not the rest. The log helpers build on each other: addressesForLog finds the addresses in a text
 * and hands each to addressForLog.
 */
#include "float/ball/FloatPageMaterials.h"

#include "core/log/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace lumiaro {
namespace {

constexpr char kTag[] = "VyrPopupBall";

void readSlot(const QJsonObject& root, const char* key, QString& url, QStringList& animation)
{
    // A missing slot, or one of the wrong type, reads as an empty object and so leaves an empty
    // address and no frames.
    const QJsonObject slot = root.value(QLatin1String(key)).toObject();
    url = SanitizeHttpsUrl(slot.value(QLatin1String("url")).toString());
    const QJsonArray frames = slot.value(QLatin1String("animation")).toArray();
    for (const QJsonValue& frame : frames) {
        if (!frame.isString())
            continue;
        const QString address = SanitizeHttpsUrl(frame.toString());
        // Dropped frames leave no gap: of three frames with the second rejected, two remain in
        // their order.
        if (!address.isEmpty())
            animation.append(address);
    }
}

}

QString SanitizeHttpsUrl(const QString& url)
{
    if (url.isEmpty() || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return url;
    writeLog(LogWarning, kTag, "SanitizeHttpsUrl: rejecting non-https url='%s'",
             qUtf8Printable(addressForLog(url)));
    return {};
}

QString addressForLog(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url;
    return parsed.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString addressesForLog(const QString& text)
{
    // A match ends at whitespace, a quote, an angle bracket or a backslash, so an address inside
    // JSON stops before its closing quote.
    static const QRegularExpression address(
        QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>\\]+)"));
    QString result;
    // End of the previous match; the text between matches is copied unchanged, and without a match
    // the tail after the loop is the whole text.
    qsizetype last = 0;
    for (auto match = address.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        result += text.mid(last, found.capturedStart() - last);
        result += addressForLog(found.captured());
        last = found.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

FloatPageMaterials FloatPageMaterials::fromJson(const QString& materials_json)
{
    FloatPageMaterials materials;
    if (materials_json.isEmpty())
        return materials;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(materials_json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        writeLog(LogWarning, kTag, "FloatPageMaterials::fromJson: parse error at offset %d: %s",
                 error.offset, qUtf8Printable(error.errorString()));
        return materials;
    }
    // An array parses without error but gives an empty object here, hence empty materials and no
    // warning.
    const QJsonObject root = document.object();
    if (root.isEmpty())
        return materials;
    readSlot(root, "float_max", materials.float_max_url, materials.float_max_animation);
    readSlot(root, "float_min", materials.float_min_url, materials.float_min_animation);
    materials.float_live2d_url = SanitizeHttpsUrl(root.value(QLatin1String("float_live2d"))
                                                      .toObject()
                                                      .value(QLatin1String("url"))
                                                      .toString());
    return materials;
}

}
