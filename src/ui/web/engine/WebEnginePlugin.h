/*
 * Holds the one browser profile and its file handler, which `start` creates and each browser from
 * `createBrowser` then shares.
 */
#pragma once

#include "ui/web/WebEngine.h"

#include <QList>
#include <QSslCertificate>

class FolderSchemeHandler;
class QWebEngineProfile;

/// `WebEngine` over Qt WebEngine.
class WebEnginePlugin : public QObject, public WebEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebEngine_iid)
    Q_INTERFACES(WebEngine)
public:
    void start(const Settings& settings) override;
    std::unique_ptr<WebBrowser> createBrowser(QWidget* parent, WebBrowser::Events events) override;

private:
    // Null until `start`, and `createBrowser` dereferences both pointers.
    QWebEngineProfile* m_profile = nullptr;
    FolderSchemeHandler* m_files = nullptr;
    QList<QSslCertificate> m_extraAuthorities;
};
