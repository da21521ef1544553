#include "ui/imagekit/ImageRequest.h"

namespace {

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

}

ImageRequest ImageRequest::fromSource(const QString& source)
{
    const QString text = source.trimmed();
    ImageRequest request;
    if (text.startsWith(":/"))
        request.source = QUrl("qrc" + text);
    else if (const QUrl url(text); url.isValid() && url.scheme().size() > 1)
        request.source = url;
    else if (!text.isEmpty())
        request.source = QUrl::fromLocalFile(text);
    return request;
}

bool ImageRequest::hasSource() const
{
    if (!source.isValid() || source.isEmpty())
        return false;
    if (isWebAddress(source))
        return true;
    if (source.scheme() == "qrc")
        return !source.path().isEmpty();
    return !source.toLocalFile().isEmpty();
}
