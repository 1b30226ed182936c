#pragma once
// The string tree: a tree whose cells show text. It stores no text: each time a cell's text is
// needed it asks its owner through OnGetText, starting from DefaultText. It measures, shortens
// (with an ellipsis), wraps (multi-line nodes) and paints cell text and a second, static text.

#include "tree/BaseLeanTree.h"
#include "tree/LeanTreeExport.h"

DECLARE_ENUM(TVSTTextType, Byte, ttNormal, ttStatic)

class TCustomLeanStringTree;

using TVSTGetTextEvent = std::function<void(TBaseLeanTree* Sender, PLeanNode Node, TColumnIndex Column,
                                            TVSTTextType TextType, String& CellText)>;
using TLTPaintText = std::function<void(TBaseLeanTree* Sender, TCanvas* TargetCanvas, PLeanNode Node,
                                        TColumnIndex Column, TVSTTextType TextType)>;
using TVSTGetHintEvent = std::function<void(TBaseLeanTree* Sender, PLeanNode Node, TColumnIndex Column,
                                            TLTTooltipLineBreakStyle& LineBreakStyle, String& HintText)>;
using TVSTNewTextEvent =
    std::function<void(TBaseLeanTree* Sender, PLeanNode Node, TColumnIndex Column, const String& NewText)>;
using TVSTShortenStringEvent =
    std::function<void(TBaseLeanTree* Sender, TCanvas* TargetCanvas, PLeanNode Node, TColumnIndex Column,
                       const String& S, int TextSpace, String& Result, bool& Done)>;
using TLTMeasureTextEvent = std::function<void(TBaseLeanTree* Sender, TCanvas* TargetCanvas, PLeanNode Node,
                                               TColumnIndex Column, const String& Text, int& Extent)>;
using TLTDrawTextEvent =
    std::function<void(TBaseLeanTree* Sender, TCanvas* TargetCanvas, PLeanNode Node, TColumnIndex Column,
                       const String& Text, const TRect& CellRect, bool& DefaultDraw)>;

class TCustomLeanStringTree : public TBaseLeanTree {
    DECLARE_CLASS(TCustomLeanStringTree, TBaseLeanTree)
public:
    explicit TCustomLeanStringTree(TComponent* AOwner);

    const String& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const String& Value);
    TLTStringOptions StringOptions() const;

    // The cell's text: DefaultText as OnGetText leaves it. Writing reports the new text.
    String NodeText(PLeanNode Node, TColumnIndex Column = ColumnNone);
    void SetNodeText(PLeanNode Node, TColumnIndex Column, const String& Value);
    // The static text: empty as OnGetText leaves it.
    String NodeStaticText(PLeanNode Node, TColumnIndex Column = ColumnNone);
    // The texts from the top level down to the node, each followed by the delimiter.
    String Path(PLeanNode Node, TColumnIndex Column, TVSTTextType TextType, Char Delimiter);
    // The height the text needs laid out with word breaks in the cell (S empty: the node's text).
    virtual int ComputeNodeHeight(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column, String S = String());
    void InvalidateNode(PLeanNode Node) override;
    void ReinitNode(PLeanNode Node, bool Recursive) override;
    // The node's text rectangle and text for a column in the given font.
    void GetTextInfo(PLeanNode Node, TColumnIndex Column, TFont* AFont, TRect& R, String& Text) override;
    // The cached width of the main column's text (0: not measured).
    Cardinal CachedTextWidth(PLeanNode Node) const;

    TLTPaintText OnPaintText;
    TVSTGetTextEvent OnGetText;
    TVSTGetHintEvent OnGetHint;
    TVSTNewTextEvent OnNewText;
    TVSTShortenStringEvent OnShortenString;
    TLTMeasureTextEvent OnMeasureTextWidth;
    TLTMeasureTextEvent OnMeasureTextHeight;
    TLTDrawTextEvent OnDrawText;

    // -- Exporting the content --
    // The nodes of Source as lines of cells joined by Separator (8-bit: the ANSI code page), a
    // caption line first when there are columns; the main column indented by the level.
    AnsiString ContentToText(TVSTTextSourceType Source, const AnsiString& Separator);
    AnsiString ContentToText(TVSTTextSourceType Source, char Separator) {
        return ContentToText(Source, AnsiString(1, Separator));
    }
    // The same in UTF-16, every node of the walk, no export events.
    String ContentToUnicode(TVSTTextSourceType Source, const String& Separator);
    String ContentToUnicode(TVSTTextSourceType Source, Char Separator) {
        return ContentToUnicode(Source, String(1, Separator));
    }
    // An HTML table (UTF-8) with a style sheet of the tree's and the header's fonts.
    AnsiString ContentToHTML(TVSTTextSourceType Source, const String& Caption = String());
    // An RTF document holding one table.
    AnsiString ContentToRTF(TVSTTextSourceType Source);
    // Only fires the export events (etCustom): the handlers write the output.
    void ContentToCustom(TVSTTextSourceType Source);
    // The rendering for a clipboard format, with its terminating zero; empty when the tree does
    // not render that format or has nothing to render.
    TBytes ContentToClipboard(TClipboardFormat Format, TVSTTextSourceType Source);
    // The top-level nodes as comma-separated quoted cells, one line each, a caption line first
    // with IncludeHeading. The old file stays whole until the new one is. False for no name.
    bool SaveToCSVFile(const String& FileNameWithPath, bool IncludeHeading);
    // The base tree's renderings first, then the text formats of the nodes of the cut or copy
    // (for the clipboard) or of the selection (for a drag).
    bool RenderOLEData(TClipboardFormat Format, TBytes& Data, bool ForClipboard) override;

    TLTTreeExportEvent OnBeforeTreeExport;
    TLTTreeExportEvent OnAfterTreeExport;
    TLTTreeExportEvent OnBeforeHeaderExport;
    TLTTreeExportEvent OnAfterHeaderExport;
    TLTColumnExportEvent OnBeforeColumnExport;
    TLTColumnExportEvent OnColumnExport;
    TLTColumnExportEvent OnAfterColumnExport;
    TLTNodeExportEvent OnBeforeNodeExport;
    TLTNodeExportEvent OnNodeExport;
    TLTNodeExportEvent OnAfterNodeExport;

protected:
    // Export dispatchers.
    virtual void DoBeforeTreeExport(TLTExportType ExportType);
    virtual void DoAfterTreeExport(TLTExportType ExportType);
    virtual void DoBeforeHeaderExport(TLTExportType ExportType);
    virtual void DoAfterHeaderExport(TLTExportType ExportType);
    virtual void DoBeforeColumnExport(TLTExportType ExportType, TLeanTreeColumn* Column);
    virtual void DoColumnExport(TLTExportType ExportType, TLeanTreeColumn* Column);
    virtual void DoAfterColumnExport(TLTExportType ExportType, TLeanTreeColumn* Column);
    // OnBeforeNodeExport's answer (true without a handler).
    virtual bool DoBeforeNodeExport(TLTExportType ExportType, PLeanNode Node);
    virtual void DoNodeExport(TLTExportType ExportType, PLeanNode Node);
    virtual void DoAfterNodeExport(TLTExportType ExportType, PLeanNode Node);
    // The first and next node of a source's walk.
    PLeanNode ExportFirst(TVSTTextSourceType Source);
    PLeanNode ExportNext(PLeanNode Node, TVSTTextSourceType Source);
    // Whether the node's check state passes the export mode.
    bool PassesExportMode(PLeanNode Node) const;
    // Exported: it passes the export mode and OnBeforeNodeExport does not refuse it.
    bool CanExportNode(TLTExportType ExportType, PLeanNode Node);

    TLeanTreeOptionsClass ChooseOptionsClass() override;
    virtual int MeasureStaticText(TCanvas* Canvas, PLeanNode Node, const String& Text, TColumnIndex Column);
    virtual int MeasureCellText(TCanvas* Canvas, PLeanNode Node, const String& Text, TColumnIndex Column);
    virtual void QueryText(PLeanNode Node, TColumnIndex Column, TVSTTextType TextType, String& Text);
    virtual void ReportNewText(PLeanNode Node, TColumnIndex Column, const String& Text);
    virtual void PreparePaintText(PLeanNode Node, TCanvas* Canvas, TColumnIndex Column,
                                  TVSTTextType TextType);
    virtual String ShortenText(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column, const String& S,
                               int Width, int EllipsisWidth);
    virtual void DrawCellText(TCellPaintInfo& PaintInfo, const String& Text, TRect CellRect,
                              Cardinal DrawFormat);
    virtual TSize MeasureTextExtent(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column, const String& Text);

    void MainColumnSwitched() override;
    TColumnIndex NextPaintColumn(TCellPaintInfo& PaintInfo) override;
    bool DoGetCellIsEmpty(PLeanNode Node, TColumnIndex Column) override;
    int QueryNodeContentWidth(PLeanNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr) override;
    int QueryNodeExtraWidth(PLeanNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr) override;
    String QueryNodeHint(PLeanNode Node, TColumnIndex Column,
                         TLTTooltipLineBreakStyle& LineBreakStyle) override;
    String QueryNodeTooltip(PLeanNode Node, TColumnIndex Column,
                            TLTTooltipLineBreakStyle& LineBreakStyle) override;
    int DoIncrementalSearch(PLeanNode Node, const String& Text) override;
    void PaintNodeContent(TCellPaintInfo& PaintInfo) override;
    void CMFontChanged(TMessage& Message) override;
    // Without an editor from OnCreateEditor, the string tree edits in an edit of its own.
    TLTEditLinkRef DoCreateEditor(PLeanNode Node, TColumnIndex Column) override;
    String ItemQueryText(PLeanNode Node) override;
    // With toSaveCaptions a stream carries each initialised node's main-column text.
    void StoreChunks(TStream* Stream, PLeanNode Node) override;
    bool LoadChunk(TStream* Stream, int Version, PLeanNode Node, int ChunkType, int ChunkSize) override;

private:
    String FDefaultText = u"Node";
    int FTextHeight = 0;
    int FEllipsisWidth = 0;
    Cardinal FInternalDataOffset = 0;
    bool FFontChanged = false;

    Cardinal* WidthSlot(PLeanNode Node) const;
    void ResetAllWidths();
    void UpdateTextMetrics();
    // The canvas text colour of a cell's normal text before OnPaintText.
    void PrepareTextColors(TCellPaintInfo& PaintInfo);
    // Whether the node's text takes the selection text colour (the drop target's, or a selected
    // node's while the tree has the focus or pops up).
    bool ShowsSelectionText(PLeanNode Node);
    void PaintNormalText(TCellPaintInfo& PaintInfo, const String& Text);
    void PaintStaticText(TCellPaintInfo& PaintInfo, const String& Text);
};

class TLeanStringTree : public TCustomLeanStringTree {
    DECLARE_CLASS(TLeanStringTree, TCustomLeanStringTree)
public:
    explicit TLeanStringTree(TComponent* AOwner) : TCustomLeanStringTree(AOwner) {}

private:
    static void Published(TPublisher<TLeanStringTree>& P);
};
