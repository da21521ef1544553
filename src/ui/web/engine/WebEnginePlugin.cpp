#include "ui/web/engine/WebEnginePlugin.h"

#include "ui/web/engine/EngineBrowser.h"
#include "ui/web/engine/FolderSchemeHandler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>

namespace {

QPointer<QWebEngineProfile> endingProfile;

/// The engine ends among the application object's last routines, and the application deletes its
/// children only after those: the profile must go first. Routines run newest first, and this one
/// is added after the engine's own.
void endProfile()
{
    delete endingProfile.data();
}

}

void WebEnginePlugin::start(const Settings& settings)
{
    m_extraAuthorities = QSslCertificate::fromData(settings.extraAuthorities, QSsl::Pem);

    FolderSchemeHandler::registerScheme();
    m_profile = new QWebEngineProfile("Default", QCoreApplication::instance());
    m_profile->setPersistentStoragePath(settings.userDataFolder);
    m_profile->setCachePath(settings.userDataFolder + "/Cache");
    m_files = new FolderSchemeHandler(m_profile);
    endingProfile = m_profile;
    qAddPostRoutine(endProfile);
}

std::unique_ptr<WebBrowser> WebEnginePlugin::createBrowser(QWidget* parent,
                                                           WebBrowser::Events events)
{
    return std::make_unique<EngineBrowser>(parent, *m_profile, *m_files, m_extraAuthorities,
                                           std::move(events));
}
