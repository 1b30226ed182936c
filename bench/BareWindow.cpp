// The floor for the start-up bench: a bare Qt Widgets main window of the main form's client size,
// shown and left running, started the same way as Morvane. Nothing else is created.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QMainWindow Window;
    Window.setWindowTitle(QStringLiteral("Bare window"));
    Window.resize(1111, 708);
    Window.show();
    return App.exec();
}
