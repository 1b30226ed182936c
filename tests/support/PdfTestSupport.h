#pragma once
// Reads printed PDF files back with poppler's tools: the text of each page as laid out, the
// page count and the paper size.

#include "platform/gui/Printers.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

// The text of every page (pdftotext -layout), one entry per page.
inline std::vector<std::string> PdfPageTexts(const std::string& Path) {
    const TChildRun Run = RunProgram({"pdftotext", "-layout", "-enc", "UTF-8", Path, "-"});
    std::vector<std::string> Pages;
    if (!Run.Succeeded) return Pages;
    std::string Page;
    for (char C : Run.Output) {
        if (C == '\f') {
            Pages.push_back(Page);
            Page.clear();
        } else {
            Page += C;
        }
    }
    if (!Page.empty()) Pages.push_back(Page);
    return Pages;
}

// The lines of a page's text without their trailing blanks, empty lines left out.
inline std::vector<std::string> TextRows(const std::string& PageText) {
    std::vector<std::string> Rows;
    std::size_t Start = 0;
    while (Start <= PageText.size()) {
        std::size_t End = PageText.find('\n', Start);
        if (End == std::string::npos) End = PageText.size();
        std::string Row = PageText.substr(Start, End - Start);
        while (!Row.empty() && (Row.back() == ' ' || Row.back() == '\r'))
            Row.pop_back();
        if (!Row.empty()) Rows.push_back(Row);
        Start = End + 1;
    }
    return Rows;
}

struct TPdfInfo {
    int Pages = 0;
    std::string PageSize; // as pdfinfo tells it: "595.276 x 841.89 pts (A4)"
};

inline TPdfInfo PdfInfo(const std::string& Path) {
    TPdfInfo Info;
    const TChildRun Run = RunProgram({"pdfinfo", Path});
    if (!Run.Succeeded) return Info;
    std::size_t Start = 0;
    while (Start < Run.Output.size()) {
        std::size_t End = Run.Output.find('\n', Start);
        if (End == std::string::npos) End = Run.Output.size();
        const std::string Line = Run.Output.substr(Start, End - Start);
        auto Value = [&](const char* Key) {
            const std::size_t K = std::string(Key).size();
            std::size_t V = K;
            while (V < Line.size() && Line[V] == ' ')
                ++V;
            return Line.substr(V);
        };
        if (Line.rfind("Pages:", 0) == 0) Info.Pages = std::stoi(Value("Pages:"));
        if (Line.rfind("Page size:", 0) == 0) Info.PageSize = Value("Page size:");
        Start = End + 1;
    }
    return Info;
}

// The process's printer replaced by a fresh one for a test, put back at the end.
class TTestPrinter {
public:
    TTestPrinter() : FOld(SetPrinter(new TPrinter)) {}
    ~TTestPrinter() { delete SetPrinter(FOld); }
    TTestPrinter(const TTestPrinter&) = delete;
    TTestPrinter& operator=(const TTestPrinter&) = delete;
    TPrinter* operator->() const { return Printer(); }

private:
    TPrinter* FOld;
};

// Runs of blanks as one, none at either end: how a row reads whatever the layout's spacing.
inline std::string Squeezed(const std::string& S) {
    std::string R;
    for (char C : S) {
        if (C == ' ' && (R.empty() || R.back() == ' ')) continue;
        R += C;
    }
    while (!R.empty() && R.back() == ' ')
        R.pop_back();
    return R;
}
