#pragma once

#include <QAudioFormat>

namespace testing_support {

/// The format in which a call captures the microphone: 16 kHz, mono, 16-bit.
inline QAudioFormat captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

}
