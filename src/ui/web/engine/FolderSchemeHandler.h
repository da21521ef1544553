#pragma once

#include <QHash>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

/// Serves local folders to the engine, under addresses that cannot be guessed.
class FolderSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    /// Must come before the first profile.
    static void registerScheme();

    /// By the file's suffix; text counts as UTF-8.
    static QByteArray contentType(const QString& fileName);

    /// Becomes a child of `profile`.
    explicit FolderSchemeHandler(QWebEngineProfile* profile);

    /// The address of `folder`, good for as long as `owner` lives.
    QUrl publish(const QString& folder, const QObject* owner);

    /// Empty unless the address names a file inside a published folder.
    QString fileFor(const QUrl& url) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QHash<QString, QString> m_folders;
};
