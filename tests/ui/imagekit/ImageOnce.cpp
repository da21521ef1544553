// image_once CACHE_ROOT URL CA_FILE WIDTH HEIGHT: loads one picture at that size in a fresh
// process, as after a restart, and prints where it came from.

#include "../../support/TrustedAuthority.h"
#include "ui/imagekit/ImageManager.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    test::trustAuthorityFile(arguments.value(3));
    ImageManager::instance().configure({.cacheRoot = arguments.value(1)});
    ImageRequest request = ImageRequest::fromSource(arguments.value(2));
    request.targetSize = {arguments.value(4).toInt(), arguments.value(5).toInt()};
    ImageManager::load(request, nullptr, [](const ImageResult& result) {
        std::printf("source=%d error=%d size=%dx%d\n", int(result.source), int(result.error),
                    result.image.width(), result.image.height());
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}
