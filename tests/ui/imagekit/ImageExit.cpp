// image_exit CACHE_ROOT PICTURE: ends the way the program does while the picture is being decoded,
// for the test of the order in which the exit ends the kit's work.

#include "ui/imagekit/ImageManager.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <unistd.h>

namespace {

/// Added before the kit exists, so it runs after the kit's own routine (the application's
/// routines run newest first): nothing of the kit may still run once the application ends.
void checkWorkEnded()
{
    if (ImageManager::instance().workInFlight() != 0) {
        std::fputs("a decode still ran as the application ended\n", stderr);
        ::_exit(3);
    }
}

bool decoding()
{
    return ImageManager::instance().workInFlight() > 0;
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    qAddPostRoutine(checkWorkEnded);
    ImageManager::instance().configure({.cacheRoot = arguments.value(1)});
    // Each try asks for another size, so a picture of its own: a machine too busy to see the
    // first decode run may see the next.
    for (int attempt = 0; attempt < 5; ++attempt) {
        ImageRequest request = ImageRequest::fromSource(arguments.value(2));
        request.targetSize = {600 + attempt, 400};
        ImageManager::load(request, nullptr, [](const ImageResult&) {});
        // The disk lookup takes a moment and hands over to the decode, which takes long.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 100 || (clock.elapsed() < 10'000 && !decoding()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (decoding())
            return 0; // ends while the decode runs
    }
    std::fputs("no decode was seen running\n", stderr);
    return 2;
}
