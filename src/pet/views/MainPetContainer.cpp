/*
 * Shows two style buttons of which one is selected, and turns a click into a stored, reported and
 * announced choice. Both buttons lead to selectStyle, which other code may call as well. The
 * constructor takes the first selection from the stored style without going through selectStyle,
 * so nothing is reported or emitted at that point. The report context has to be set before the
 * first show, because the exposure reports go out then and are not repeated.
 */
#include "pet/views/MainPetContainer.h"

#include "core/log/Log.h"
#include "pet/views/MainPetStyleButton.h"
#include "pet/views/PetPanelLayout.h"
#include "sdk/pharox/EventIds.h"
#include "ui/style/DesignScale.h"

namespace lumiaro {

using namespace petpanel;
using UserConfig::PetStyle;

namespace {

constexpr char kNormal[] = ":/Lumiaro/resources/main_pet_style.png";
constexpr char kSelected[] = ":/Lumiaro/resources/main_pet_style_selected.png";

// Any style other than Live2D maps to "2". showEvent lists the same two ids, so change them
// together.
const char* petIdOf(PetStyle style)
{
    return style == PetStyle::Live2D ? "1" : "2";
}

}

MainPetContainer::MainPetContainer(const QString& cartoonUrl, const QString& comicUrl,
                                   QWidget* parent)
    : QWidget(parent)
    , m_cartoonUrl(cartoonUrl)
    , m_comicUrl(comicUrl)
{
    setObjectName(QStringLiteral("petContainer"));
    const DesignScale::Scaler px(this);
    setFixedSize(px(kContainerWidth), px(kContainerHeight));
    m_cartoon = new MainPetStyleButton(QStringLiteral("动态卡通"), QString::fromLatin1(kNormal),
                                       QString::fromLatin1(kSelected), cartoonUrl, this);
    m_comic = new MainPetStyleButton(QStringLiteral("静态漫画"), QString::fromLatin1(kNormal),
                                     QString::fromLatin1(kSelected), comicUrl, this);
    connect(m_cartoon, &MainPetStyleButton::clicked, this,
            [this] { selectStyle(PetStyle::Live2D); });
    connect(m_comic, &MainPetStyleButton::clicked, this, [this] { selectStyle(PetStyle::Comic); });
    const bool cartoon = UserConfig::getPetStyle() == PetStyle::Live2D;
    m_cartoon->setSelected(cartoon);
    m_comic->setSelected(!cartoon);
    setScale(px.factor());
}

MainPetStyleButton* MainPetContainer::button(PetStyle style) const
{
    return style == PetStyle::Live2D ? m_cartoon : m_comic;
}

void MainPetContainer::setScale(double scale)
{
    const DesignScale::Scaler px(scale);
    m_cartoon->setScale(scale);
    m_comic->setScale(scale);
    // Centring reads the buttons' widths, so they are scaled first. The container's own size must
    // be set by the caller before this, as MainPetPanel::relayout does.
    m_cartoon->move((width() - m_cartoon->width()) / 2, px(kFirstButtonTop));
    m_comic->move((width() - m_comic->width()) / 2, px(kSecondButtonTop));
}

ReportParams MainPetContainer::reportParams(const char* petId) const
{
    ReportParams params = m_report.agentParams ? m_report.agentParams() : ReportParams{};
    // Set last, so it replaces a value of the same key from the agent's parameters.
    params["desktop_pet_id"] = petId;
    return params;
}

void MainPetContainer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_exposureReported)
        return;
    // The flag outlives hiding, so showing the container again reports nothing more.
    m_exposureReported = true;
    const std::string session = m_report.pageSession ? m_report.pageSession() : std::string();
    for (const char* petId : {"1", "2"})
        reportExpose(ElementId::DesktopPet, PageId::BotChatPage, session, reportParams(petId));
}

void MainPetContainer::selectStyle(PetStyle style)
{
    // A repeated choice is not filtered out: picking the selected style again is reported, stored
    // and emitted once more.
    const bool cartoon = style == PetStyle::Live2D;
    m_cartoon->setSelected(cartoon);
    m_comic->setSelected(!cartoon);
    const std::string session = m_report.pageSession ? m_report.pageSession() : std::string();
    reportClick(ElementId::DesktopPet, PageId::BotChatPage, session, reportParams(petIdOf(style)));
    writeLog(LogInfo, "MainPetContainer", "选择了桌宠风格 %d, URL: %s", static_cast<int>(style),
             (cartoon ? m_cartoonUrl : m_comicUrl).toUtf8().constData());
    // Stored before the signal, so that a slot which reads the configuration finds the new style.
    UserConfig::setPetStyle(style);
    emit styleSelected(style);
}

}
