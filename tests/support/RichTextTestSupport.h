#pragma once
// What the rich text tests share: a text of numbered lines to lay out in pages.

#include "platform/base/Strings.h"
#include "platform/gui/RichEdit.h"

#include <string>

// "Line 1" .. "Line N", one paragraph each, in 12-point text; the caret at the start.
inline void FillNumberedLines(TCustomRichEdit* R, int N) {
    String Text;
    for (int I = 1; I <= N; ++I)
        Text += (I > 1 ? u"\r\n" : u"") + Utf8ToString("Line " + std::to_string(I));
    R->SetSelText(Text);
    R->SelectAll();
    R->SelAttributes()->SetSize(12);
    R->SetSelStart(0);
}
