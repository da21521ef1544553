#pragma once

#include <QHash>
#include <QWebEngineUrlRequestInterceptor>

class FolderSchemeHandler;
class QWebEnginePage;

/// The hosts that one page gets from local folders in place of the network. A child of that page.
class VirtualHosts : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    VirtualHosts(QWebEnginePage& page, FolderSchemeHandler& files);

    void map(const QString& host, const QString& folder);

    /// True for a web address on a mapped host's default port.
    bool serves(const QUrl& url) const;

    /// Empty when the mapped folder holds no such file.
    QString fileFor(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& request) override;

private:
    QUrl localAddress(const QUrl& url) const;

    FolderSchemeHandler& m_files;
    QHash<QString, QUrl> m_roots;
};
