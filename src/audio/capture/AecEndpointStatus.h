#pragma once

#include <QString>

/// One capture or render endpoint as the echo canceller's checks see it.
struct AudioEndpointInfo {
    QString id;
    QString name;
    /// The physical device; from the name's last parenthesis when the system names none.
    QString adapter;
};

/// The adapter of an endpoint: `adapter` trimmed, or, when that is empty, the text inside the last
/// balanced parentheses that end the trimmed `name` ("Speakers (USB Audio)" gives "USB Audio").
QString endpointAdapter(const QString& name, const QString& adapter);

/// Capture and reference belong to one physical device: both adapters known and equal ignoring
/// case.
bool isSameAudioDevice(const AudioEndpointInfo& capture, const AudioEndpointInfo& reference);

/// What the system's own echo cancellation does for one communications stream.
struct AecEndpointStatus {
    bool effectsQueried = false;
    bool aecEffectOn = false;
    bool aecControlAvailable = false;
    bool referenceBound = false;
    bool sameDevice = false;
    QString captureId;
    QString captureName;
    QString captureAdapter;
    QString referenceId;
    QString referenceName;
    QString referenceAdapter;

    bool usable() const
    {
        return aecEffectOn && aecControlAvailable && referenceBound && sameDevice;
    }
    /// Why the system's echo cancellation cannot be trusted; empty when it can.
    QString unavailableReason() const;
};
