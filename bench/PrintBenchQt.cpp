// The peer side of bench_print: a QTextDocument printed to PDF, and the program's main (the Qt
// application both sides need).

#include "BenchScreen.h"
#include "PrintBenchPeer.h"

#include <QApplication>
#include <QPrinter>
#include <QTextDocument>

#include <cstdlib>

void PeerPrintToPdf(const std::string& Text, const std::string& Pdf) {
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(Pdf));
    Printer.setResolution(300);
    Printer.setPageSize(QPageSize(QPageSize::A4));
    QTextDocument Document;
    Document.setDefaultFont(QFont("Liberation Mono", 10));
    Document.setPlainText(QString::fromStdString(Text));
    Document.print(&Printer);
}

int RunPrintBench(int argc, char** argv);

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    return RunPrintBench(argc, argv);
}
