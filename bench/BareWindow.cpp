// The floors for the start-up bench: a bare Qt Widgets main window of the main form's client size,
// shown and left running, started the same way as Morvane. Nothing else is created. With
// "--label" its client area is one line of text instead: the least a window that shows any text
// pays (the font configuration read, one font found and opened), which the bare window never does.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    const bool Label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    QMainWindow Window;
    Window.setWindowTitle(Label ? QStringLiteral("Bare window with text") : QStringLiteral("Bare window"));
    if (Label) Window.setCentralWidget(new QLabel(QStringLiteral("Morvane - Arduino front-end")));
    Window.resize(1111, 708);
    Window.show();
    return App.exec();
}
