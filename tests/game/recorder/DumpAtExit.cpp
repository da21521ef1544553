// Records a large PCM dump into FOLDER and finishes it as the application comes down, as a call
// that ends with the program does: what was queued must still reach the disk.
//
//   play_dump_at_exit FOLDER

#include "game/BuddyPlayFileSaveHelper.h"

#include <QCoreApplication>

#include <mutex>

namespace saver = lumiaro::buddy::BuddyPlayFileSaveHelper;

namespace {

/// As the program's own dumps, it outlives the application.
lumiaro::buddy::BuddyPlayPcmDump& dump()
{
    static lumiaro::buddy::BuddyPlayPcmDump only;
    return only;
}

constexpr int kChunks = 400;
constexpr qsizetype kChunkBytes = 64 * 1024;

}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    {
        QCoreApplication application(argc, argv);
        {
            saver::SessionState& state = saver::sessionState();
            std::lock_guard lock(state.mutex);
            state.folder = QString::fromLocal8Bit(argv[1]);
        }
        saver::startPcmFile(dump(), true, QStringLiteral("TTS"), QStringLiteral("tts_"));
        const QByteArray chunk(kChunkBytes, '\1');
        for (int i = 0; i < kChunks; ++i)
            saver::writePcm(dump(), chunk);
        saver::finishPcmFile(dump(), 16000, 1, 16);
    }
    return 0;
}
