#pragma once

class QAudioOutput;

/// Keeps `output` on the default output that the device watcher announces, for as long as the
/// output lives: Qt leaves an output on the device it was made for, even after the user has chosen
/// another one or unplugged it. Nothing makes the watcher for this; the output follows from when
/// it is made. GUI thread.
void followDefaultOutput(QAudioOutput* output);
