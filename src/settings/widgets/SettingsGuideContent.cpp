#include "settings/widgets/SettingsGuideContent.h"

#include "ui/style/StyleSheet.h"

namespace lumiaro {

SettingsGuideContent::SettingsGuideContent(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(StyleSheet::clear());
}

}
