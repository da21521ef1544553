/*
 * Drives one web view and takes hosts mapped to folders past the network. An address goes to
 * `showMappedFile` when `VirtualHosts` serves it, whether the program asked through `navigate` or
 * the page's main frame did, and to the engine otherwise. Mapped files are read here and handed
 * over as content based at the requested address. Page signals and bridge messages go to the
 * callbacks in `m_events`.
 */
#include "ui/web/engine/EngineBrowser.h"

#include "ui/web/engine/CertificateCheck.h"
#include "ui/web/engine/FolderSchemeHandler.h"
#include "ui/web/engine/MessageBridge.h"
#include "ui/web/engine/VirtualHosts.h"

#include <QFile>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>

EngineBrowser::EngineBrowser(QWidget* parent, QWebEngineProfile& profile,
                             FolderSchemeHandler& files, QList<QSslCertificate> extraAuthorities,
                             Events events)
    : m_extraAuthorities(std::move(extraAuthorities))
    , m_events(std::move(events))
    , m_view(&profile, parent)
    , m_hosts(new VirtualHosts(*m_view.page(), files))
    , m_bridge(new MessageBridge(*m_view.page()))
{
    QWebEnginePage* page = m_view.page();
    connect(page, &QWebEnginePage::navigationRequested, this,
            &EngineBrowser::onNavigationRequested);
    connect(page, &QWebEnginePage::certificateError, this, &EngineBrowser::onCertificateError);
    connect(page, &QWebEnginePage::urlChanged, this, m_events.addressChanged);
    connect(page, &QWebEnginePage::loadFinished, this, m_events.navigationCompleted);
    connect(m_bridge, &MessageBridge::received, this, m_events.messageReceived);
    // There are no tabs, so a link that asks for one opens in place.
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [page](QWebEngineNewWindowRequest& request) {
                // Without a user's action the request is left unanswered, and no page opens.
                if (request.isUserInitiated())
                    request.openIn(page);
            });
}

void EngineBrowser::navigate(const QUrl& url)
{
    if (m_hosts->serves(url))
        showMappedFile(url);
    else
        m_view.load(url);
}

void EngineBrowser::mapHostToFolder(const QString& host, const QString& folder)
{
    m_hosts->map(host, folder);
}

void EngineBrowser::executeScript(const QString& script)
{
    m_view.page()->runJavaScript(script);
}

void EngineBrowser::postMessageAsJson(const QString& json)
{
    m_bridge->sendToPage(json);
}

void EngineBrowser::onNavigationRequested(QWebEngineNavigationRequest& request)
{
    const QUrl url = request.url();
    // Frames inside the page are let through; their requests are left to `VirtualHosts`.
    if (request.isMainFrame() && m_hosts->serves(url)) {
        request.reject();
        // Runs once this handler has returned. `url` is a copy because `request` does not last
        // that long, and the timer is dropped if the browser goes first.
        QTimer::singleShot(0, this, [this, url] { showMappedFile(url); });
        return;
    }
    request.accept();
    // A mapped file travels as a data address, which is not the one the page is known by.
    if (request.isMainFrame() && url.scheme() != "data")
        m_events.addressChanged(url);
}

void EngineBrowser::showMappedFile(const QUrl& url)
{
    // The engine lets nobody answer for https, but it gives content the origin of its base address.
    m_events.addressChanged(url);
    // The name is empty for a file that is absent or outside the folder; the page on show then
    // stays, and the navigation is reported as failed.
    QFile file(m_hosts->fileFor(url));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        m_events.navigationCompleted(false);
        return;
    }
    m_view.setContent(file.readAll(), FolderSchemeHandler::contentType(file.fileName()), url);
}

void EngineBrowser::onCertificateError(QWebEngineCertificateError error)
{
    // Only an unknown authority gets a second look, against the extra ones; other errors, such as
    // an expired certificate, are refused at once. The host is taken in its encoded ASCII form, as
    // certificates spell names.
    if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid
        && isIssuedBy(m_extraAuthorities, error.certificateChain(),
                      error.url().host(QUrl::FullyEncoded)))
        error.acceptCertificate();
    else
        error.rejectCertificate();
}
