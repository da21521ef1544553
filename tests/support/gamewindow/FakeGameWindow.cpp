// A window that stands in for a game: a title, a fixed size and content that a test can find
// again in a captured frame.
//
// usage: fake_game_window TITLE WIDTH HEIGHT [FRAME.bgra FRAME_WIDTH FRAME_HEIGHT]
// Without a frame file, the window shows four quadrants: red, green, blue and white. A frame file
// holds FRAME_WIDTH × FRAME_HEIGHT BGRA pixels, stretched over the window. It prints "shown" once
// it is on screen and ends when its standard input closes. An "h" on its standard input hides the
// window, turns its quadrants a quarter round and shows it again, as a game that leaves the screen
// for a moment would; it prints "back" once the window is on screen again. A "-" only hides it
// ("hidden" once it is off the screen) and a "+" turns the quadrants and shows it ("back").

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

class GameWindow : public QWidget {
public:
    explicit GameWindow(QImage picture)
        : m_picture(std::move(picture))
    {
    }

    void turnQuadrants() { ++m_turns; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_picture.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(rect(), m_picture);
            return;
        }
        const int halfWidth = width() / 2;
        const int halfHeight = height() / 2;
        const QRect quadrants[] = {
            {0, 0, halfWidth, halfHeight},
            {halfWidth, 0, width() - halfWidth, halfHeight},
            {halfWidth, halfHeight, width() - halfWidth, height() - halfHeight},
            {0, halfHeight, halfWidth, height() - halfHeight},
        };
        const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 255),
                                  QColor(0, 0, 255)};
        for (int i = 0; i < 4; ++i)
            painter.fillRect(quadrants[(i + m_turns) % 4], colours[i]);
    }

private:
    QImage m_picture;
    int m_turns = 0;
};

constexpr int kHiddenMs = 300;
constexpr int kSettleMs = 500;

void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 4)
        return 2;
    const int width = QByteArray(argv[2]).toInt();
    const int height = QByteArray(argv[3]).toInt();
    QImage picture;
    if (argc > 6) {
        QFile file(QString::fromLocal8Bit(argv[4]));
        const int frameWidth = QByteArray(argv[5]).toInt();
        const int frameHeight = QByteArray(argv[6]).toInt();
        if (!file.open(QIODevice::ReadOnly))
            return 3;
        const QByteArray bytes = file.readAll();
        if (bytes.size() != qsizetype(frameWidth) * frameHeight * 4)
            return 4;
        picture = QImage(reinterpret_cast<const uchar*>(bytes.constData()), frameWidth, frameHeight,
                         frameWidth * 4, QImage::Format_RGB32)
                      .copy();
    }
    GameWindow window(picture);
    window.setWindowTitle(QString::fromUtf8(argv[1]));
    window.setFixedSize(width, height);
    window.show();
    QTimer::singleShot(kSettleMs, &window, [] { say("shown"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0) {
            application.quit();
            return;
        }
        const auto comeBack = [&window] {
            window.turnQuadrants();
            window.show();
            QTimer::singleShot(kSettleMs, &window, [] { say("back"); });
        };
        if (byte == 'h') {
            window.hide();
            QTimer::singleShot(kHiddenMs, &window, comeBack);
        } else if (byte == '-') {
            window.hide();
            QTimer::singleShot(kSettleMs, &window, [] { say("hidden"); });
        } else if (byte == '+') {
            comeBack();
        }
    });
    return application.exec();
}
