#pragma once
// The print preview of the rich text control: pages laid out as the printer lays them out,
// each shown page recorded with its header and footer and played back scaled; zoom, paging and
// printing.

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/ScrollBox.h"
#include "platform/gui/StdCtrls.h"

#include <memory>
#include <vector>

class TdaCustomRichEdit;
class TdaDBComboBox;
class TdaDBSpinEdit;

class TdaRtfPreviewForm : public TForm {
    DECLARE_CLASS(TdaRtfPreviewForm, TForm)
public:
    explicit TdaRtfPreviewForm(TComponent* AOwner);
    ~TdaRtfPreviewForm() override;

    // Shows the preview of a control modally.
    static void Preview(TdaCustomRichEdit* ARichEdit);
    // Sets the form up for a control: pages, layout, the first page.
    void Setup(TdaCustomRichEdit* ARichEdit);
    // Shows a page (from 0), laying the pages out first when that has not been done.
    void ShowPage(int Index);

    TPanel* ToolBar1;
    TButton* ToolButton2; // print
    TdaDBComboBox* zoomCombo;
    TButton* ToolButton5; // close
    TLabel* Label1;
    TdaDBSpinEdit* daDBSpinEdit1;
    TScrollBox* ScrollBox1;
    TPaintBox* PaintBox1;

    // The rendered page and the pages' character ranges.
    TMetafile* Metafile() const { return FMetafile.get(); }
    struct TPageRange {
        int First = 0, Last = 0;
    };
    const std::vector<TPageRange>& Pages() const { return FPages; }
    int NumPages = 0;
    double ZoomFactor() const { return FZoomFactor; }
    // The first character of the page being shown.
    int ShownFrom() const { return FShownFrom; }

    void ZoomComboChange(TObject* Sender);
    void PrintClick(TObject* Sender);
    void PageChange(TObject* Sender);
    void PaintBox1Paint(TObject* Sender);
    // Lays the paint box out for the zoom chosen.
    void LayoutPaintBox();

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
    void DoShow() override;

private:
    std::unique_ptr<TMetafile> FMetafile;
    TdaCustomRichEdit* FRichedit = nullptr;
    std::vector<TPageRange> FPages;
    double FZoomFactor = 1.0;
    int FShownFrom = 0;
    bool FPaginated = false;
    void Paginate();
    int RenderPage(int Index, bool Render);
};
