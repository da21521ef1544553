/*
 * Ties a web view to the folder hosts and the message bridge that serve its page, and reports what
 * happens there through the callbacks it was given.
 */
#pragma once

#include "ui/web/WebEngine.h"

#include <QSslCertificate>
#include <QWebEngineView>

class FolderSchemeHandler;
class MessageBridge;
class QWebEngineCertificateError;
class QWebEngineNavigationRequest;
class VirtualHosts;

/// `WebBrowser` over one Qt WebEngine view.
class EngineBrowser : public QObject, public WebBrowser {
    Q_OBJECT
public:
    EngineBrowser(QWidget* parent, QWebEngineProfile& profile, FolderSchemeHandler& files,
                  QList<QSslCertificate> extraAuthorities, Events events);

    // The view is a member, so callers must not delete this widget.
    QWidget* widget() override { return &m_view; }
    void navigate(const QUrl& url) override;
    void mapHostToFolder(const QString& host, const QString& folder) override;
    void executeScript(const QString& script) override;
    void postMessageAsJson(const QString& json) override;

private:
    void onNavigationRequested(QWebEngineNavigationRequest& request);
    void onCertificateError(QWebEngineCertificateError error);
    void showMappedFile(const QUrl& url);

    QList<QSslCertificate> m_extraAuthorities;
    Events m_events;
    QWebEngineView m_view;
    // Both are children of the view's page, which deletes them; `m_view` stands above them because
    // their constructors need that page.
    VirtualHosts* m_hosts;
    MessageBridge* m_bridge;
};
