#pragma once

#include "core/config/UserConfig.h"
#include "sdk/pharox/Events.h"

#include <QWidget>

#include <functional>
#include <string>

namespace lumiaro {

class MainPetStyleButton;

/// The choice between the two pet styles: the animated model and the agent's comic picture. The
/// choice is stored for the agent and announced.
class MainPetContainer : public QWidget {
    Q_OBJECT
public:
    /// The analytics context of the page that shows the container.
    struct ReportContext {
        std::function<std::string()> pageSession;
        std::function<ReportParams()> agentParams;
    };

    MainPetContainer(const QString& cartoonUrl, const QString& comicUrl, QWidget* parent = nullptr);

    void setReportContext(ReportContext context) { m_report = std::move(context); }
    void setScale(double scale);
    void selectStyle(UserConfig::PetStyle style);
    MainPetStyleButton* button(UserConfig::PetStyle style) const;

signals:
    void styleSelected(UserConfig::PetStyle style);

protected:
    void showEvent(QShowEvent* event) override;

private:
    ReportParams reportParams(const char* petId) const;

    MainPetStyleButton* m_cartoon = nullptr;
    MainPetStyleButton* m_comic = nullptr;
    QString m_cartoonUrl;
    QString m_comicUrl;
    bool m_exposureReported = false;
    ReportContext m_report;
};

}
