#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

class QFile;

/// Dumps a raw PCM stream into a file, and turns it into a WAV file when it is closed. Used
/// through its slots, on its own thread.
class PcmFileWriter : public QObject {
    Q_OBJECT

public:
    explicit PcmFileWriter(QObject* parent = nullptr);
    ~PcmFileWriter() override;

public slots:
    /// Closes a file still open first.
    void openFile(const QString& filePath);
    void writeData(const QByteArray& data);
    /// Converts the file to WAV and deletes the PCM file; an empty file is only deleted, and one
    /// that fails to convert stays.
    void closeFile(uint32_t sampleRate = 16000, uint16_t numChannels = 1,
                   uint16_t bitsPerSample = 16);

private:
    QFile* m_file = nullptr;
};
