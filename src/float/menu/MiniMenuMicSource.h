#pragma once

#include "chat/mainpage/play/PlayAreaMicSource.h"

#include <QPointer>

class FloatMiniMenuViewModel;

/// The mini menu's microphone state as the play area reads it; lives with `parent`.
class MiniMenuMicSource : public lumiaro::PlayAreaMicSource {
    Q_OBJECT

public:
    MiniMenuMicSource(FloatMiniMenuViewModel* model, QObject* parent);

    bool micMuted() const override;
    bool userSpeaking() const override;

private:
    QPointer<FloatMiniMenuViewModel> model_;
};
