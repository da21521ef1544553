#include "chat/mainpage/play/PlayStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace PlayStyle {
namespace {

const QString kClear = QStringLiteral("background: transparent;");

}

QString areaLabel()
{
    return kClear;
}

QString areaOption()
{
    return kClear;
}

QString areaOptionIcon()
{
    return kClear;
}

QString areaButton()
{
    return QStringLiteral(
        "QPushButton { background: transparent; border: none; padding: 0px; }QPushButton:hover { "
        "background: transparent; }QPushButton:pressed { background: transparent; }");
}

QString skillsBackground()
{
    return kClear;
}

QString skillsScreenshot()
{
    return kClear;
}

QString skillsWarningIcon()
{
    return QStringLiteral(
               "QLabel#gameSkillsWarningIcon {  border-image: url(%1);  background: transparent;}")
        .arg(QStringLiteral(":/Lumiaro/resources/game_skills_warning.png"));
}

QString skillsInstall()
{
    return StyleSheet::withColours(
               "QLabel#gameSkillsInstallBtn {  border-image: url(%1);  background: "
               "transparent;  color: @text;}QLabel#gameSkillsInstallBtn:hover {  "
               "border-image: url(%2);  color: @text;}",
               {{"text", Palette::kWhite}})
        .arg(QStringLiteral(":/Lumiaro/resources/game_skills_install.png"),
             QStringLiteral(":/Lumiaro/resources/game_skills_install_hover.png"));
}

QString skillsClose()
{
    return QStringLiteral("QLabel#gameSkillsCloseBtn {  border-image: url(%1);  background: "
                          "transparent;}QLabel#gameSkillsCloseBtn:hover {  border-image: url(%2);}")
        .arg(QStringLiteral(":/Lumiaro/resources/game_skills_close.png"),
             QStringLiteral(":/Lumiaro/resources/game_skills_close_hover.png"));
}

}
