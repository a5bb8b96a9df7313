// kespcad: the 2D CAD program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("kespcad");
    QMainWindow frame;
    frame.setWindowTitle("kespcad");
    frame.resize(1024, 768);
    frame.show();
    return app.exec();
}
