#include "ui/scene/kit/QuickKitPlugin.h"

#include "ui/scene/kit/SceneCompiler.h"
#include "ui/scene/kit/SceneView.h"

QuickScene* QuickKitPlugin::createScene(QWidget* parent)
{
    return new SceneView(parent);
}

std::unique_ptr<QuickCompiler> QuickKitPlugin::createCompiler()
{
    return std::make_unique<SceneCompiler>();
}
