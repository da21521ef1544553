#pragma once

#include "ui/scene/QuickKit.h"

/// `QuickKit` over Qt Quick's widget and QML engine.
class QuickKitPlugin : public QObject, public QuickKit {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuickKit_iid)
    Q_INTERFACES(QuickKit)
public:
    QuickScene* createScene(QWidget* parent) override;
    std::unique_ptr<QuickCompiler> createCompiler() override;
};
