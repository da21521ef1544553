#pragma once

#include "audio/devices/AudioOutputProbe.h"

#include <QObject>

namespace test {

/// A sound output that tells what the case sets, and whose first probe answers when the case says
/// so: it never asks the system's devices. Until told otherwise its probe has answered and an
/// output is there.
class AudioOutputStandIn final : public QObject, public AudioOutputProbe {
    Q_OBJECT

public:
    bool probing() const override { return probingNow; }
    bool missing() const override { return missingNow; }
    QMetaObject::Connection whenAnswered(const QObject* context,
                                         std::function<void()> answered) override;

    /// Tells whoever waits that the first probe answered, as the device watcher does.
    void answer() { emit answered(); }

    bool probingNow = false;
    bool missingNow = false;

signals:
    void answered();
};

}
