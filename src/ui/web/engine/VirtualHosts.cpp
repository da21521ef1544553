/*
 * Sends a page's requests for mapped hosts to folder addresses instead of the network. `map` keeps
 * one published root per host; the interceptor and `fileFor` both build the local address from
 * that root and the requested path.
 */
#include "ui/web/engine/VirtualHosts.h"

#include "ui/web/engine/FolderSchemeHandler.h"

#include <QWebEnginePage>

VirtualHosts::VirtualHosts(QWebEnginePage& page, FolderSchemeHandler& files)
    : QWebEngineUrlRequestInterceptor(&page)
    , m_files(files)
{
    page.setUrlRequestInterceptor(this);
}

void VirtualHosts::map(const QString& host, const QString& folder)
{
    // Mapping a host again replaces its root. Published addresses end with this object, their
    // owner.
    m_roots.insert(host, m_files.publish(folder, this));
}

bool VirtualHosts::serves(const QUrl& url) const
{
    return (url.scheme() == "https" || url.scheme() == "http") && url.port() < 0
           && m_roots.contains(url.host());
}

QString VirtualHosts::fileFor(const QUrl& url) const
{
    return m_files.fileFor(localAddress(url));
}

QUrl VirtualHosts::localAddress(const QUrl& url) const
{
    QUrl local = m_roots.value(url.host());
    // Only the path is carried over, so "/a.js?v=2" reads "/a.js".
    local.setPath(url.path());
    return local;
}

void VirtualHosts::interceptRequest(QWebEngineUrlRequestInfo& request)
{
    const QUrl url = request.requestUrl();
    if (!serves(url))
        return;
    // Pages of other hosts may not read the folder.
    if (request.initiator().host() == url.host())
        request.redirect(localAddress(url));
    else
        request.block(true);
}
