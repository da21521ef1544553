#include "settings/widgets/SettingsGuideContent.h"

namespace lumiaro {

SettingsGuideContent::SettingsGuideContent(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("background: transparent;"));
}

}
