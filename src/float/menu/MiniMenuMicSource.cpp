#include "float/menu/MiniMenuMicSource.h"

#include "float/menu/FloatMiniMenuViewModel.h"

MiniMenuMicSource::MiniMenuMicSource(FloatMiniMenuViewModel* model, QObject* parent)
    : PlayAreaMicSource(parent)
    , model_(model)
{
    if (!model)
        return;
    connect(model, &FloatMiniMenuViewModel::micMutedChanged, this,
            &PlayAreaMicSource::micMutedChanged);
    connect(model, &FloatMiniMenuViewModel::userSpeakingChanged, this,
            &PlayAreaMicSource::userSpeakingChanged);
}

bool MiniMenuMicSource::micMuted() const
{
    return model_ && model_->micMuted();
}

bool MiniMenuMicSource::userSpeaking() const
{
    return model_ && model_->userSpeaking();
}
