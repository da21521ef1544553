// An empty window of the given size, as small a Qt program with a window can be.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QWidget window;
    window.resize(arguments.value(1, "1280").toInt(), arguments.value(2, "720").toInt());
    window.show();
    return QApplication::exec();
}
