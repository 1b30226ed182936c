// What form definitions read and write of a string tree, its header and its columns.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include "platform/base/TypeInfo.h"
#include "platform/gui/Menus.h"
#include "support/ControlEventsRoot.h"
#include "support/PublishedTestSupport.h"
#include "tree/LeanStringTree.h"

namespace {

// The form code that binds every event of the tree by name.
class TTreeRoot : public TControlEventsRoot {
    // Gives TTreeRoot its own class identity under TControlEventsRoot.
    // EveryValueOfTheTreeComesBackFromAWholeDefinition reads and writes the tree with an instance
    // of it as the root, so its handlers must exist under the names the tree's events are bound
    // to.
    DECLARE_CLASS(TTreeRoot, TControlEventsRoot)
public:
    using TControlEventsRoot::TControlEventsRoot;

private:
    // Publishes one handler for each event of TLeanStringTree, under the event's name without its
    // "On" prefix. Taking the handler type from decltype of the event member means each handler
    // follows the event's own signature, so a changed event type changes its handler with it. The
    // order is the one EveryEventOfTheTreeIsPublishedInItsOrder expects of the tree's own list. An
    // event added to the tree needs a line here, or a round trip has no method to bind it to.
    static void Published(TPublisher<TTreeRoot>& P) {
        using T = TLeanStringTree;
        // Node lifetime and data size: creating, initialising, freeing and resetting nodes.
        PublishHandler<decltype(T::OnInitNode)>(P, u"InitNode");
        PublishHandler<decltype(T::OnInitChildren)>(P, u"InitChildren");
        PublishHandler<decltype(T::OnFreeNode)>(P, u"FreeNode");
        PublishHandler<decltype(T::OnResetNode)>(P, u"ResetNode");
        PublishHandler<decltype(T::OnGetNodeDataSize)>(P, u"GetNodeDataSize");
        // Structure changes, then moving, copying and comparing nodes.
        PublishHandler<decltype(T::OnStructureChange)>(P, u"StructureChange");
        PublishHandler<decltype(T::OnNodeMoving)>(P, u"NodeMoving");
        PublishHandler<decltype(T::OnNodeMoved)>(P, u"NodeMoved");
        PublishHandler<decltype(T::OnNodeCopying)>(P, u"NodeCopying");
        PublishHandler<decltype(T::OnNodeCopied)>(P, u"NodeCopied");
        PublishHandler<decltype(T::OnCompareNodes)>(P, u"CompareNodes");
        // Update and operation brackets, then the general change event.
        PublishHandler<decltype(T::OnUpdating)>(P, u"Updating");
        PublishHandler<decltype(T::OnStartOperation)>(P, u"StartOperation");
        PublishHandler<decltype(T::OnEndOperation)>(P, u"EndOperation");
        PublishHandler<decltype(T::OnChange)>(P, u"Change");
        // Selection, focus and hot-node changes.
        PublishHandler<decltype(T::OnAddToSelection)>(P, u"AddToSelection");
        PublishHandler<decltype(T::OnRemoveFromSelection)>(P, u"RemoveFromSelection");
        PublishHandler<decltype(T::OnFocusChanging)>(P, u"FocusChanging");
        PublishHandler<decltype(T::OnFocusChanged)>(P, u"FocusChanged");
        PublishHandler<decltype(T::OnHotChange)>(P, u"HotChange");
        // Expanding and collapsing, each as a pair of before and after events.
        PublishHandler<decltype(T::OnExpanding)>(P, u"Expanding");
        PublishHandler<decltype(T::OnCollapsing)>(P, u"Collapsing");
        PublishHandler<decltype(T::OnExpanded)>(P, u"Expanded");
        PublishHandler<decltype(T::OnCollapsed)>(P, u"Collapsed");
        // Checking, then editing, which runs from the start of an edit through its end or cancel
        // to the new text.
        PublishHandler<decltype(T::OnChecking)>(P, u"Checking");
        PublishHandler<decltype(T::OnChecked)>(P, u"Checked");
        PublishHandler<decltype(T::OnEditing)>(P, u"Editing");
        PublishHandler<decltype(T::OnCreateEditor)>(P, u"CreateEditor");
        PublishHandler<decltype(T::OnEdited)>(P, u"Edited");
        PublishHandler<decltype(T::OnEditCancelled)>(P, u"EditCancelled");
        PublishHandler<decltype(T::OnNewText)>(P, u"NewText");
        // Text and images a cell shows, and the measuring of a row.
        PublishHandler<decltype(T::OnGetText)>(P, u"GetText");
        PublishHandler<decltype(T::OnPaintText)>(P, u"PaintText");
        PublishHandler<decltype(T::OnGetImageIndexEx)>(P, u"GetImageIndexEx");
        PublishHandler<decltype(T::OnGetImageIndex)>(P, u"GetImageIndex");
        PublishHandler<decltype(T::OnGetImageText)>(P, u"GetImageText");
        PublishHandler<decltype(T::OnMeasureItem)>(P, u"MeasureItem");
        // Painting of lines, backgrounds, items and cells, in the order a paint meets them, then
        // text drawing and measuring.
        PublishHandler<decltype(T::OnGetCellIsEmpty)>(P, u"GetCellIsEmpty");
        PublishHandler<decltype(T::OnGetLineStyle)>(P, u"GetLineStyle");
        PublishHandler<decltype(T::OnBeforeDrawTreeLine)>(P, u"BeforeDrawTreeLine");
        PublishHandler<decltype(T::OnGetCursor)>(P, u"GetCursor");
        PublishHandler<decltype(T::OnBeforePaint)>(P, u"BeforePaint");
        PublishHandler<decltype(T::OnAfterPaint)>(P, u"AfterPaint");
        PublishHandler<decltype(T::OnPaintBackground)>(P, u"PaintBackground");
        PublishHandler<decltype(T::OnBeforeItemErase)>(P, u"BeforeItemErase");
        PublishHandler<decltype(T::OnAfterItemErase)>(P, u"AfterItemErase");
        PublishHandler<decltype(T::OnBeforeItemPaint)>(P, u"BeforeItemPaint");
        PublishHandler<decltype(T::OnAfterItemPaint)>(P, u"AfterItemPaint");
        PublishHandler<decltype(T::OnBeforeCellPaint)>(P, u"BeforeCellPaint");
        PublishHandler<decltype(T::OnAfterCellPaint)>(P, u"AfterCellPaint");
        PublishHandler<decltype(T::OnDrawText)>(P, u"DrawText");
        PublishHandler<decltype(T::OnShortenString)>(P, u"ShortenString");
        PublishHandler<decltype(T::OnMeasureTextWidth)>(P, u"MeasureTextWidth");
        PublishHandler<decltype(T::OnMeasureTextHeight)>(P, u"MeasureTextHeight");
        // Clicks on nodes and columns, resizing node heights with the mouse, and keys and
        // incremental search.
        PublishHandler<decltype(T::OnNodeClick)>(P, u"NodeClick");
        PublishHandler<decltype(T::OnNodeDblClick)>(P, u"NodeDblClick");
        PublishHandler<decltype(T::OnColumnClick)>(P, u"ColumnClick");
        PublishHandler<decltype(T::OnColumnDblClick)>(P, u"ColumnDblClick");
        PublishHandler<decltype(T::OnNodeHeightTracking)>(P, u"NodeHeightTracking");
        PublishHandler<decltype(T::OnNodeHeightDblClickResize)>(P, u"NodeHeightDblClickResize");
        PublishHandler<decltype(T::OnCanSplitterResizeNode)>(P, u"CanSplitterResizeNode");
        PublishHandler<decltype(T::OnKeyAction)>(P, u"KeyAction");
        PublishHandler<decltype(T::OnIncrementalSearch)>(P, u"IncrementalSearch");
        // Popup menu, help context, scrolling, mouse enter and leave, state changes and hints.
        PublishHandler<decltype(T::OnGetPopupMenu)>(P, u"GetPopupMenu");
        PublishHandler<decltype(T::OnGetHelpContext)>(P, u"GetHelpContext");
        PublishHandler<decltype(T::OnScroll)>(P, u"Scroll");
        PublishHandler<decltype(T::OnShowScrollbar)>(P, u"ShowScrollbar");
        PublishHandler<decltype(T::OnMouseEnter)>(P, u"MouseEnter");
        PublishHandler<decltype(T::OnMouseLeave)>(P, u"MouseLeave");
        PublishHandler<decltype(T::OnStateChange)>(P, u"StateChange");
        PublishHandler<decltype(T::OnGetHint)>(P, u"GetHint");
        PublishHandler<decltype(T::OnGetHintKind)>(P, u"GetHintKind");
        PublishHandler<decltype(T::OnGetHintSize)>(P, u"GetHintSize");
        PublishHandler<decltype(T::OnDrawHint)>(P, u"DrawHint");
        // Drag and drop and the data objects and clipboard formats behind them.
        PublishHandler<decltype(T::OnDragAllowed)>(P, u"DragAllowed");
        PublishHandler<decltype(T::OnDragOver)>(P, u"DragOver");
        PublishHandler<decltype(T::OnDragDrop)>(P, u"DragDrop");
        PublishHandler<decltype(T::OnCreateDataObject)>(P, u"CreateDataObject");
        PublishHandler<decltype(T::OnCreateDragManager)>(P, u"CreateDragManager");
        PublishHandler<decltype(T::OnGetUserClipboardFormats)>(P, u"GetUserClipboardFormats");
        PublishHandler<decltype(T::OnRenderOLEData)>(P, u"RenderOLEData");
        // Saving and loading nodes and the tree, then export, each with a before event, the event
        // and an after event where there is one.
        PublishHandler<decltype(T::OnSaveNode)>(P, u"SaveNode");
        PublishHandler<decltype(T::OnLoadNode)>(P, u"LoadNode");
        PublishHandler<decltype(T::OnSaveTree)>(P, u"SaveTree");
        PublishHandler<decltype(T::OnLoadTree)>(P, u"LoadTree");
        PublishHandler<decltype(T::OnBeforeNodeExport)>(P, u"BeforeNodeExport");
        PublishHandler<decltype(T::OnNodeExport)>(P, u"NodeExport");
        PublishHandler<decltype(T::OnAfterNodeExport)>(P, u"AfterNodeExport");
        PublishHandler<decltype(T::OnBeforeColumnExport)>(P, u"BeforeColumnExport");
        PublishHandler<decltype(T::OnColumnExport)>(P, u"ColumnExport");
        PublishHandler<decltype(T::OnAfterColumnExport)>(P, u"AfterColumnExport");
        PublishHandler<decltype(T::OnBeforeTreeExport)>(P, u"BeforeTreeExport");
        PublishHandler<decltype(T::OnAfterTreeExport)>(P, u"AfterTreeExport");
        PublishHandler<decltype(T::OnBeforeHeaderExport)>(P, u"BeforeHeaderExport");
        PublishHandler<decltype(T::OnAfterHeaderExport)>(P, u"AfterHeaderExport");
        // Header mouse, drag and draw events.
        PublishHandler<decltype(T::OnHeaderClick)>(P, u"HeaderClick");
        PublishHandler<decltype(T::OnHeaderDblClick)>(P, u"HeaderDblClick");
        PublishHandler<decltype(T::OnHeaderMouseDown)>(P, u"HeaderMouseDown");
        PublishHandler<decltype(T::OnHeaderMouseUp)>(P, u"HeaderMouseUp");
        PublishHandler<decltype(T::OnHeaderMouseMove)>(P, u"HeaderMouseMove");
        PublishHandler<decltype(T::OnHeaderDragging)>(P, u"HeaderDragging");
        PublishHandler<decltype(T::OnHeaderDragged)>(P, u"HeaderDragged");
        PublishHandler<decltype(T::OnHeaderDraggedOut)>(P, u"HeaderDraggedOut");
        PublishHandler<decltype(T::OnHeaderDraw)>(P, u"HeaderDraw");
        PublishHandler<decltype(T::OnHeaderDrawQueryElements)>(P, u"HeaderDrawQueryElements");
        PublishHandler<decltype(T::OnAdvancedHeaderDraw)>(P, u"AdvancedHeaderDraw");
        PublishHandler<decltype(T::OnGetHeaderCursor)>(P, u"GetHeaderCursor");
        // Column width tracking and header height tracking, each with its before and after events.
        PublishHandler<decltype(T::OnColumnResize)>(P, u"ColumnResize");
        PublishHandler<decltype(T::OnColumnWidthTracking)>(P, u"ColumnWidthTracking");
        PublishHandler<decltype(T::OnBeforeColumnWidthTracking)>(P, u"BeforeColumnWidthTracking");
        PublishHandler<decltype(T::OnAfterColumnWidthTracking)>(P, u"AfterColumnWidthTracking");
        PublishHandler<decltype(T::OnColumnWidthDblClickResize)>(P, u"ColumnWidthDblClickResize");
        PublishHandler<decltype(T::OnHeaderHeightTracking)>(P, u"HeaderHeightTracking");
        PublishHandler<decltype(T::OnBeforeHeaderHeightTracking)>(P, u"BeforeHeaderHeightTracking");
        PublishHandler<decltype(T::OnAfterHeaderHeightTracking)>(P, u"AfterHeaderHeightTracking");
        PublishHandler<decltype(T::OnHeaderHeightDblClickResize)>(P, u"HeaderHeightDblClickResize");
        PublishHandler<decltype(T::OnCanSplitterResizeColumn)>(P, u"CanSplitterResizeColumn");
        PublishHandler<decltype(T::OnCanSplitterResizeHeader)>(P, u"CanSplitterResizeHeader");
        // Automatic column fitting, and the maximum column width it asks for.
        PublishHandler<decltype(T::OnBeforeAutoFitColumns)>(P, u"BeforeAutoFitColumns");
        PublishHandler<decltype(T::OnBeforeAutoFitColumn)>(P, u"BeforeAutoFitColumn");
        PublishHandler<decltype(T::OnAfterAutoFitColumn)>(P, u"AfterAutoFitColumn");
        PublishHandler<decltype(T::OnAfterAutoFitColumns)>(P, u"AfterAutoFitColumns");
        PublishHandler<decltype(T::OnBeforeGetMaxColumnWidth)>(P, u"BeforeGetMaxColumnWidth");
        PublishHandler<decltype(T::OnAfterGetMaxColumnWidth)>(P, u"AfterGetMaxColumnWidth");
    }
};

// A control's switches to follow its parent: a value of its own (a colour, a font) turns them
// off, so the round trip keeps the value it was given instead of flipping them after it.
TPassedOver FollowsItsParent() {
    // One reason serves all four switches, since each is turned off the same way. ExpectRoundTrip
    // reports these names as passed over, not as failures.
    const char* Why = "turned off by a value of the control's own, which the round trip gives it";
    // Each pair is a property name and the reason it is left out of the round trip. The test that
    // uses this list appends its own entries to the returned copy.
    return {{u"ParentColor", Why}, {u"ParentFont", Why}, {u"ParentShowHint", Why}, {u"ParentBiDiMode", Why}};
}

// A form built in code with a tree in it whose window exists before the form is read.
class TTreeForm : public TForm {
    // Gives the form built in code its own class identity, so one can be written and another read
    // back.
    DECLARE_CLASS(TTreeForm, TForm)
public:
    // Each form makes its own tree. Writing one form and reading into a second therefore fills an
    // existing tree that already has a window, rather than creating one.
    explicit TTreeForm(TComponent* AOwner) : TForm(AOwner) {
        SetBounds(0, 0, 400, 300);
        Tree1 = new TLeanStringTree(this);
        // The tree is written under this name, and the reading form holds a tree of the same name
        // for the definition to land on.
        Tree1->SetName(u"Tree1");
        Tree1->SetParent(this);
        // The tree is 100 pixels high. ATreeReadFromADefinitionMakesItsNodesAndOrdersItsHeader
        // relies on that height when a 20 percent constraint caps the header at 20 pixels.
        Tree1->SetBounds(0, 0, 300, 100);
        Tree1->HandleNeeded();
    }
    // Owned by the form through the owner given at creation; the form's destruction takes it with
    // it.
    TLeanStringTree* Tree1;
};

// Counts the nodes the tree really made by following GetFirst and GetNext. RootNodeCount is only
// the stored number, so the two can differ, and the read-back test checks both.
int WalkedNodes(TBaseLeanTree& Tree) {
    int N = 0;
    for (PLeanNode Run = Tree.GetFirst(); Run; Run = Tree.GetNext(Run))
        ++N;
    return N;
}

} // namespace

// Sets and reads column properties only by their published names, as a form reader and writer
// reach them.
TEST(Published, ColumnsStoreTheirTextAndHintUnderWideNames) {
    TLeanStringTree Tree(nullptr);
    TLeanTreeColumns* Columns = Tree.Header()->Columns();
    // The published object properties hand out the same header and column collection the accessors
    // return, so the changes made through them act on the live tree.
    EXPECT_EQ(GetObjectProp(&Tree, u"Header"), Tree.Header());
    EXPECT_EQ(GetObjectProp(Tree.Header(), u"Columns"), Columns);
    // Columns take their positions in the order they are added: LineNr at 0 and Line at 1, which
    // the Position check below confirms.
    TLeanTreeColumn* LineNr = Columns->Add();
    TLeanTreeColumn* Line = Columns->Add();
    // Setting WideText changes what Text() returns, as the check further down shows.
    SetStrProp(LineNr, u"WideText", u"LineNr");
    SetOrdProp(LineNr, u"Width", 60);
    SetStrProp(Line, u"WideText", u"Line");
    SetStrProp(Line, u"WideHint", u"The line's text");
    SetOrdProp(Line, u"Width", 200);
    EXPECT_EQ(LineNr->Text(), u"LineNr");
    EXPECT_EQ(LineNr->Width(), 60);
    EXPECT_EQ(Line->Hint(), u"The line's text");
    EXPECT_EQ(GetOrdProp(Line, u"Position"), 1);
    // Empty texts and parent colours are left out; the narrow names are not published.
    EXPECT_TRUE(IsStoredProp(Line, u"WideHint"));
    // LineNr was given no hint, so its empty WideHint is not stored.
    EXPECT_FALSE(IsStoredProp(LineNr, u"WideHint"));
    // Color is skipped while coParentColor is among the options; that option is among a new
    // column's defaults. Taking it out makes the colour the column's own, and then it is stored.
    EXPECT_FALSE(IsStoredProp(LineNr, u"Color"));
    LineNr->SetOptions(LineNr->Options() - TLTColumnOptions{coParentColor});
    EXPECT_TRUE(IsStoredProp(LineNr, u"Color"));
    // The plain names read and write the same texts and are never stored themselves.
    EXPECT_EQ(GetStrProp(LineNr, u"Text"), u"LineNr");
    SetStrProp(Line, u"Hint", u"Its text");
    EXPECT_EQ(Line->Hint(), u"Its text");
    EXPECT_FALSE(IsStoredProp(Line, u"Text"));
    EXPECT_FALSE(IsStoredProp(Line, u"Hint"));
    // The column's hint reaches the tree's written definition through the header and its columns
    // under the wide name.
    EXPECT_NE(WrittenProperties(&Tree).find("WideHint"), std::string::npos);
    // The caption's own alignment and the column's reading order are stored only where they act.
    EXPECT_FALSE(IsStoredProp(Line, u"CaptionAlignment"));
    Line->SetOptions(Line->Options() + TLTColumnOptions{coUseCaptionAlignment});
    EXPECT_TRUE(IsStoredProp(Line, u"CaptionAlignment"));
    EXPECT_FALSE(IsStoredProp(Line, u"BiDiMode"));
    Line->SetOptions(Line->Options() - TLTColumnOptions{coParentBidiMode});
    EXPECT_TRUE(IsStoredProp(Line, u"BiDiMode"));

    // The collection copies through the header's property as a form reader sets it.
    TLeanStringTree Copy(nullptr);
    // The reading tree starts with no columns. After the set it holds both, with the second
    // column's text and width, read through its own header.
    SetObjectProp(Copy.Header(), u"Columns", Columns);
    ASSERT_EQ(Copy.Header()->Columns()->Count(), 2);
    EXPECT_EQ(Copy.Header()->Columns()->Items(1)->Text(), u"Line");
    EXPECT_EQ(Copy.Header()->Columns()->Items(1)->Width(), 200);
}

// Only the wide name of the default text is written. The old string option set is only read: it
// maps its names to today's string options and drops names it does not know.
TEST(Published, DefaultTextAndTheOldStringOptions) {
    TLeanStringTree Tree(nullptr);
    EXPECT_FALSE(IsStoredProp(&Tree, u"DefaultText"));
    EXPECT_FALSE(IsStoredProp(&Tree, u"WideDefaultText")) << "the usual text is not stored";
    // Writing through the wide name changes the tree's default text. From then on only the wide
    // name is stored, never the narrow one.
    SetStrProp(&Tree, u"WideDefaultText", u"Sketch");
    EXPECT_EQ(Tree.DefaultText(), u"Sketch");
    EXPECT_TRUE(IsStoredProp(&Tree, u"WideDefaultText"));
    EXPECT_FALSE(IsStoredProp(&Tree, u"DefaultText"));

    // StringOptions exist only on the string tree's options class, not on the base options the
    // tree hands out. The ASSERT stops the test if the options are of another class.
    auto* Options = dynamic_cast<TCustomStringTreeOptions*>(Tree.TreeOptions());
    ASSERT_NE(Options, nullptr);
    // Each case pairs the set text a definition holds with the string options expected after
    // reading it.
    struct TCase {
        const char16_t* Stored;
        TLTStringOptions Expected;
    };
    for (const TCase& C : {TCase{u"[soShowStaticText]", {toShowStaticText}},
                           TCase{u"[soSaveCaptions,soShowStaticText]", {toSaveCaptions, toShowStaticText}},
                           TCase{u"[]", {}}}) {
        // Before each read the options are reset to two flags that appear in no case's expected
        // result. The reads therefore show that the old set replaces the options rather than
        // adding to them. For example, "[soShowStaticText]" leaves only toShowStaticText, and "[]"
        // leaves nothing.
        Options->SetStringOptions({toSaveCaptions, toAutoAcceptEditChange});
        SetSetProp(&Tree, u"StringOptions", C.Stored);
        EXPECT_EQ(Options->StringOptions(), C.Expected) << int(C.Stored[1]);
    }
    // A reading-only property: it maps into StringOptions, which is written under its own name.
    EXPECT_FALSE(IsStoredProp(&Tree, u"StringOptions")) << "read, never written";
    // Names the old set does not know are passed over.
    SetSetProp(&Tree, u"StringOptions", u"[soUnknown,soShowStaticText]");
    // The unknown name comes first and is dropped. The known name after it is still read, and it
    // replaces the empty set the last loop case left.
    EXPECT_EQ(Options->StringOptions(), TLTStringOptions{toShowStaticText});
}

// The old option sets read from a form definition pass over the names they do not know, as they
// do read as text.
TEST(Published, OldOptionSetsInADefinitionPassOverNamesTheyDoNotKnow) {
    // Each name led by its length; a set is vaSet, its names and an empty name; vaNull ends the list.
    TBytes Bytes;
    // A name is written as a single length byte followed by its characters, so it can hold at most
    // 255 characters; every name here is far shorter.
    auto Name = [&](const std::string& N) {
        Bytes.push_back(static_cast<Byte>(N.size()));
        Bytes.insert(Bytes.end(), N.begin(), N.end());
    };
    // The set's empty name ends its element list. Without it the reader would take the next
    // property's name as another element.
    Name("StringOptions");
    Bytes.push_back(static_cast<Byte>(vaSet));
    for (const char* Element : {"soUnknown", "soShowStaticText", ""})
        Name(Element);
    // The old tree option set, with a known name before an unknown one.
    Name("Options");
    Bytes.push_back(static_cast<Byte>(vaSet));
    for (const char* Element : {"voEditable", "voUnknown", ""})
        Name(Element);
    // vaNull ends the property list, so ReadProperties stops after the two sets.
    Bytes.push_back(static_cast<Byte>(vaNull));
    TBytesStream Stream(Bytes);
    // Reading starts at the first property name, whatever position the stream was left at.
    Stream.SetPosition(0);
    TLeanStringTree Tree(nullptr);
    auto* Options = dynamic_cast<TCustomStringTreeOptions*>(Tree.TreeOptions());
    ASSERT_NE(Options, nullptr);
    TReader Reader(&Stream);
    // ReadProperties reads properties straight into the tree with no component header before them.
    // That is why the bytes begin with a property name.
    Reader.ReadProperties(&Tree);
    // soUnknown is dropped and soShowStaticText is kept.
    EXPECT_EQ(Options->StringOptions(), TLTStringOptions{toShowStaticText});
    // voEditable lands in the miscellaneous options as toEditable, and the unknown name after it
    // does not stop the read.
    EXPECT_TRUE(Options->MiscOptions().Contains(toEditable));
}

TEST(Published, OldOptionSetFillsTheFiveSetsOfToday) {
    TLeanStringTree Tree(nullptr);
    // The five option sets are all on the base options class, so no cast is needed here.
    TCustomLeanTreeOptions* Options = Tree.TreeOptions();
    // Which of today's sets each old name lands in, and nothing else.
    auto Sets = [&] {
        std::string S;
        S += Options->MiscOptions().Empty() ? "" : "misc ";
        S += Options->AnimationOptions().Empty() ? "" : "animation ";
        S += Options->AutoOptions().Empty() ? "" : "auto ";
        S += Options->SelectionOptions().Empty() ? "" : "selection ";
        S += Options->PaintOptions().Empty() ? "" : "paint ";
        return S;
    };
    // Every old name, grouped by the one set of today it must land in.
    const std::vector<std::pair<std::vector<const char*>, std::string>> Groups{
        {{"voAcceptOLEDrop", "voCheckSupport", "voEditable", "voGridExtensions", "voInitOnSave",
          "voToggleOnDblClick"},
         "misc "},
        {{"voAnimatedToggle"}, "animation "},
        {{"voAutoDropExpand", "voAutoExpand", "voAutoScroll", "voAutoSort", "voAutoSpanColumns",
          "voAutoTristateTracking"},
         "auto "},
        {{"voDisableDrawSelection", "voExtendedFocus", "voFullRowSelect", "voLevelSelectConstraint",
          "voMiddleClickSelect", "voMultiSelect", "voRightClickSelect", "voSiblingSelectConstraint"},
         "selection "},
        {{"voHideFocusRect", "voHideSelection", "voHotTrack", "voPopupMode", "voShowBackground",
          "voShowButtons", "voShowDropmark", "voShowHorzGridLines", "voShowRoot", "voShowTreeLines",
          "voShowVertGridLines"},
         "paint "},
    };
    // The tree is not reset between names. Each check therefore also proves that reading Options
    // replaces all five sets: after voAcceptOLEDrop, reading voAnimatedToggle must leave the misc
    // options empty again.
    for (const auto& [OldNames, Set] : Groups)
        for (const std::string Old : OldNames) {
            // Builds "[voName]" by widening each character. This works here because the names are
            // plain ASCII.
            SetSetProp(&Tree, u"Options", u"[" + String(Old.begin(), Old.end()) + u"]");
            EXPECT_EQ(Sets(), Set) << Old;
        }

    // Two known names go to two different sets and the unknown name is dropped. The other three
    // sets end up empty, and the checks below show it.
    SetSetProp(&Tree, u"Options", u"[voMultiSelect, voShowRoot, voSomethingNewer]");
    EXPECT_EQ(Options->SelectionOptions(), TLTSelectionOptions{toMultiSelect});
    EXPECT_EQ(Options->PaintOptions(), TLTPaintOptions{toShowRoot});
    EXPECT_TRUE(Options->MiscOptions().Empty());
    EXPECT_TRUE(Options->AutoOptions().Empty());
    EXPECT_TRUE(Options->AnimationOptions().Empty());
    // Only read: the old set's contents are written through today's five sets.
    EXPECT_FALSE(IsStoredProp(&Tree, u"Options")) << "read, never written";
}

// Every event of the tree, by area, and those of the control library it publishes unchanged.
TEST(Published, EveryEventOfTheTreeIsPublishedInItsOrder) {
    // The owner the published list is checked against.
    TLeanStringTree Owner(nullptr);
    // The tree's own events are listed first, in the order TTreeRoot publishes its handlers. They
    // are followed by the control library's events the tree passes on. Any reordering on either
    // side must change both lists.
    ExpectPublishedList({TLeanStringTree::StaticClass(),
                         TCustomControl::StaticClass(),
                         {{u"OnInitNode"},
                          {u"OnInitChildren"},
                          {u"OnFreeNode"},
                          {u"OnResetNode"},
                          {u"OnGetNodeDataSize"},
                          {u"OnStructureChange"},
                          {u"OnNodeMoving"},
                          {u"OnNodeMoved"},
                          {u"OnNodeCopying"},
                          {u"OnNodeCopied"},
                          {u"OnCompareNodes"},
                          {u"OnUpdating"},
                          {u"OnStartOperation"},
                          {u"OnEndOperation"},
                          {u"OnChange"},
                          {u"OnAddToSelection"},
                          {u"OnRemoveFromSelection"},
                          {u"OnFocusChanging"},
                          {u"OnFocusChanged"},
                          {u"OnHotChange"},
                          {u"OnExpanding"},
                          {u"OnCollapsing"},
                          {u"OnExpanded"},
                          {u"OnCollapsed"},
                          {u"OnChecking"},
                          {u"OnChecked"},
                          {u"OnEditing"},
                          {u"OnCreateEditor"},
                          {u"OnEdited"},
                          {u"OnEditCancelled"},
                          {u"OnNewText"},
                          {u"OnGetText"},
                          {u"OnPaintText"},
                          {u"OnGetImageIndexEx"},
                          {u"OnGetImageIndex"},
                          {u"OnGetImageText"},
                          {u"OnMeasureItem"},
                          {u"OnGetCellIsEmpty"},
                          {u"OnGetLineStyle"},
                          {u"OnBeforeDrawTreeLine"},
                          {u"OnGetCursor"},
                          {u"OnBeforePaint"},
                          {u"OnAfterPaint"},
                          {u"OnPaintBackground"},
                          {u"OnBeforeItemErase"},
                          {u"OnAfterItemErase"},
                          {u"OnBeforeItemPaint"},
                          {u"OnAfterItemPaint"},
                          {u"OnBeforeCellPaint"},
                          {u"OnAfterCellPaint"},
                          {u"OnDrawText"},
                          {u"OnShortenString"},
                          {u"OnMeasureTextWidth"},
                          {u"OnMeasureTextHeight"},
                          {u"OnNodeClick"},
                          {u"OnNodeDblClick"},
                          {u"OnColumnClick"},
                          {u"OnColumnDblClick"},
                          {u"OnNodeHeightTracking"},
                          {u"OnNodeHeightDblClickResize"},
                          {u"OnCanSplitterResizeNode"},
                          {u"OnKeyAction"},
                          {u"OnIncrementalSearch"},
                          {u"OnGetPopupMenu"},
                          {u"OnGetHelpContext"},
                          {u"OnScroll"},
                          {u"OnShowScrollbar"},
                          {u"OnMouseEnter"},
                          {u"OnMouseLeave"},
                          {u"OnStateChange"},
                          {u"OnGetHint"},
                          {u"OnGetHintKind"},
                          {u"OnGetHintSize"},
                          {u"OnDrawHint"},
                          {u"OnDragAllowed"},
                          {u"OnDragOver"},
                          {u"OnDragDrop"},
                          {u"OnCreateDataObject"},
                          {u"OnCreateDragManager"},
                          {u"OnGetUserClipboardFormats"},
                          {u"OnRenderOLEData"},
                          {u"OnSaveNode"},
                          {u"OnLoadNode"},
                          {u"OnSaveTree"},
                          {u"OnLoadTree"},
                          {u"OnBeforeNodeExport"},
                          {u"OnNodeExport"},
                          {u"OnAfterNodeExport"},
                          {u"OnBeforeColumnExport"},
                          {u"OnColumnExport"},
                          {u"OnAfterColumnExport"},
                          {u"OnBeforeTreeExport"},
                          {u"OnAfterTreeExport"},
                          {u"OnBeforeHeaderExport"},
                          {u"OnAfterHeaderExport"},
                          {u"OnHeaderClick"},
                          {u"OnHeaderDblClick"},
                          {u"OnHeaderMouseDown"},
                          {u"OnHeaderMouseUp"},
                          {u"OnHeaderMouseMove"},
                          {u"OnHeaderDragging"},
                          {u"OnHeaderDragged"},
                          {u"OnHeaderDraggedOut"},
                          {u"OnHeaderDraw"},
                          {u"OnHeaderDrawQueryElements"},
                          {u"OnAdvancedHeaderDraw"},
                          {u"OnGetHeaderCursor"},
                          {u"OnColumnResize"},
                          {u"OnColumnWidthTracking"},
                          {u"OnBeforeColumnWidthTracking"},
                          {u"OnAfterColumnWidthTracking"},
                          {u"OnColumnWidthDblClickResize"},
                          {u"OnHeaderHeightTracking"},
                          {u"OnBeforeHeaderHeightTracking"},
                          {u"OnAfterHeaderHeightTracking"},
                          {u"OnHeaderHeightDblClickResize"},
                          {u"OnCanSplitterResizeColumn"},
                          {u"OnCanSplitterResizeHeader"},
                          {u"OnBeforeAutoFitColumns"},
                          {u"OnBeforeAutoFitColumn"},
                          {u"OnAfterAutoFitColumn"},
                          {u"OnAfterAutoFitColumns"},
                          {u"OnBeforeGetMaxColumnWidth"},
                          {u"OnAfterGetMaxColumnWidth"},
                          {u"OnClick"},
                          {u"OnDblClick"},
                          {u"OnContextPopup"},
                          {u"OnEnter"},
                          {u"OnExit"},
                          {u"OnKeyDown"},
                          {u"OnKeyPress"},
                          {u"OnKeyUp"},
                          {u"OnMouseDown"},
                          {u"OnMouseMove"},
                          {u"OnMouseUp"},
                          {u"OnMouseWheel"},
                          {u"OnResize"},
                          {u"OnStartDrag"},
                          {u"OnEndDrag"},
                          {u"OnStartDock"},
                          {u"OnEndDock"}},
                         {}},
                        &Owner);
}

// The parts a tree owns and publishes as nested properties, each walked on the part a new tree
// with one column made (a header without columns has no main column: -1 until the first one).
TEST(Published, EveryPartOfTheTreePublishesItsListInOrderWithItsDefaults) {
    TLeanStringTree Tree(nullptr);
    EXPECT_EQ(Tree.Header()->MainColumn(), -1);
    // Adding the first column moves the main column from -1 to 0, which is the header default
    // listed below.
    TLeanTreeColumn* Column = Tree.Header()->Columns()->Add();
    // The parts below all derive straight from TPersistent except the column, whose base is
    // TCollectionItem.
    const TClass Part = TPersistent::StaticClass();
    // Each entry pairs the published list of a part's class with the live instance it is checked
    // on. The list gives the class, its base, and each name with its default in order.
    const std::vector<std::pair<TPublishedList, TPersistent*>> Parts{
        {{TLeanTreeColumn::StaticClass(),
          TCollectionItem::StaticClass(),
          {{u"Alignment", u"taLeftJustify"},
           {u"BiDiMode", u"bdLeftToRight"},
           {u"CaptionAlignment", u"taLeftJustify"},
           {u"CheckType", u"ctCheckBox"},
           {u"CheckState", u"csUncheckedNormal"},
           {u"CheckBox", u"False"},
           {u"Color"},
           {u"DefaultSortDirection", u"sdAscending"},
           {u"Hint", u""},
           {u"ImageIndex", u"-1"},
           {u"Layout", u"blGlyphLeft"},
           {u"Margin", u"4"},
           {u"MaxWidth", u"10000"},
           {u"MinWidth", u"10"},
           {u"Options", u"[coAllowClick,coDraggable,coEnabled,coParentBidiMode,coParentColor,coResizable,"
                        u"coShowDropMark,coVisible,coAllowFocus]"},
           {u"Position", u"0"},
           {u"Spacing", u"3"},
           {u"Style", u"vsText"},
           {u"Tag", u"0"},
           {u"Text", u""},
           {u"Width", u"50"},
           {u"WideText", u""},
           {u"WideHint", u""}},
          {}},
         Column},
        {{TLTHeader::StaticClass(),
          Part,
          {{u"AutoSizeIndex", u"-1"},
           {u"Background"},
           {u"Columns", u"TLeanTreeColumns"},
           {u"DefaultHeight", u"19"},
           {u"Font", u"TFont"},
           {u"FixedAreaConstraints", u"TLTFixedAreaConstraints"},
           {u"Height", u"19"},
           {u"Images", u"nil"},
           {u"MainColumn", u"0"},
           {u"MaxHeight", u"10000"},
           {u"MinHeight", u"10"},
           {u"Options", u"[hoColumnResize,hoDrag,hoShowSortGlyphs]"},
           {u"ParentFont", u"False"},
           {u"PopupMenu", u"nil"},
           {u"SortColumn", u"-1"},
           {u"SortDirection", u"sdAscending"},
           {u"Style", u"hsThickButtons"}},
          {}},
         Tree.Header()},
        {{TLTFixedAreaConstraints::StaticClass(),
          Part,
          {{u"MaxHeightPercent", u"0"},
           {u"MaxWidthPercent", u"0"},
           {u"MinHeightPercent", u"0"},
           {u"MinWidthPercent", u"0"}},
          {}},
         Tree.Header()->FixedAreaConstraints()},
        {{TScrollBarOptions::StaticClass(),
          Part,
          {{u"AlwaysVisible", u"False"},
           {u"HorizontalIncrement", u"20"},
           {u"ScrollBars", u"ssBoth"},
           {u"ScrollBarStyle", u"sbmRegular"},
           {u"VerticalIncrement", u"20"}},
          {}},
         Tree.ScrollBarOptions()},
        {{TLTColors::StaticClass(),
          Part,
          {{u"DisabledColor"},
           {u"DropMarkColor"},
           {u"DropTargetColor"},
           {u"FocusedSelectionColor"},
           {u"GridLineColor"},
           {u"TreeLineColor"},
           {u"UnfocusedSelectionColor"},
           {u"BorderColor"},
           {u"HotColor"},
           {u"FocusedSelectionBorderColor"},
           {u"UnfocusedSelectionBorderColor"},
           {u"DropTargetBorderColor"},
           {u"SelectionRectangleBlendColor"},
           {u"SelectionRectangleBorderColor"},
           {u"HeaderHotColor"},
           {u"SelectionTextColor"}},
          {}},
         Tree.Colors()},
        {{TStringTreeOptions::StaticClass(),
          Part,
          {{u"AnimationOptions", u"[]"},
           {u"AutoOptions"},
           {u"ExportMode", u"emAll"},
           {u"MiscOptions"},
           {u"PaintOptions", u"[toShowButtons,toShowDropmark,toShowRoot,toShowTreeLines,toThemeAware,"
                             u"toUseBlendedImages]"},
           {u"SelectionOptions", u"[]"},
           {u"StringOptions", u"[toSaveCaptions,toAutoAcceptEditChange]"}},
          {}},
         Tree.TreeOptions()}};
    for (const auto& [List, Instance] : Parts) {
        // A failure names the part it was found in.
        SCOPED_TRACE(U8(List.Class->ClassName()));
        // The instance must be exactly the listed class, not a subclass. This way the names are
        // checked on the class the list describes; the tree's options must be TStringTreeOptions.
        ASSERT_EQ(Instance->ClassType(), List.Class);
        ExpectPublishedNames(List, Instance);
    }
    // The sixteen colours by their names, as the painting reads them.
    EXPECT_EQ(GetOrdProp(Tree.Colors(), u"HotColor"), clWindowText);
    EXPECT_EQ(GetOrdProp(Tree.Colors(), u"SelectionTextColor"), clHighlightText);
    // Writing by name reaches the accessor the painting reads.
    SetOrdProp(Tree.Colors(), u"TreeLineColor", clRed);
    EXPECT_EQ(Tree.Colors()->TreeLineColor(), clRed);
    // A list given to the clipboard formats keeps only what the tree renders, sorted, once each.
    SetPublishedText(&Tree, u"ClipboardFormats", u"Rich Text Format|No Such Format|CSV|CSV");
    // Traced: "No Such Format" is dropped, the second CSV is dropped, and the rest is sorted, so
    // "Rich Text Format|No Such Format|CSV|CSV" becomes "CSV|Rich Text Format".
    EXPECT_EQ(PublishedText(&Tree, u"ClipboardFormats"), u"CSV|Rich Text Format");
}

// A tree whose parts all hold other values than a new tree's, written as a form definition and
// read into a new tree: the header, its column, its constraints, the scroll bars and the colours.
TEST(Published, EveryPartsValuesComeBackFromAFormDefinition) {
    // A plain component owns the trees the helper writes and reads.
    TComponent Owner(nullptr);
    // Each path walks through nested parts with dots and into a collection by its index. Every
    // value differs from the defaults listed in the previous test, for example a header height of
    // 30 against 19 and a column margin of 7 against 4, so storing a default cannot pass for
    // storing the value. MainColumn, SortColumn and AutoSizeIndex point at column 1, the second
    // column the list gives a width to. ClipboardFormats is given in the sorted, one-of-each form
    // the tree keeps, so what is read back can equal what was given.
    ExpectStoredAndReadBack(TLeanStringTree::StaticClass(), &Owner,
                            {{u"Header.Columns[0].Alignment", u"taRightJustify"},
                             {u"Header.Columns[0].CaptionAlignment", u"taCenter"},
                             {u"Header.Columns[0].CheckType", u"ctTriStateCheckBox"},
                             {u"Header.Columns[0].CheckState", u"csCheckedNormal"},
                             {u"Header.Columns[0].CheckBox", u"True"},
                             {u"Header.Columns[0].DefaultSortDirection", u"sdDescending"},
                             {u"Header.Columns[0].ImageIndex", u"3"},
                             {u"Header.Columns[0].Layout", u"blGlyphBottom"},
                             {u"Header.Columns[0].Margin", u"7"},
                             {u"Header.Columns[0].MaxWidth", u"900"},
                             {u"Header.Columns[0].MinWidth", u"20"},
                             {u"Header.Columns[0].Options", u"[coAllowClick,coEnabled,coResizable,coVisible,"
                                                            u"coWrapCaption,coUseCaptionAlignment]"},
                             {u"Header.Columns[0].BiDiMode", u"bdRightToLeft"},
                             {u"Header.Columns[0].Color", u"255"},
                             {u"Header.Columns[0].Spacing", u"6"},
                             {u"Header.Columns[0].Style", u"vsOwnerDraw"},
                             {u"Header.Columns[0].Tag", u"42"},
                             {u"Header.Columns[0].Text", u"Line"},
                             {u"Header.Columns[0].Hint", u"The line's text"},
                             {u"Header.Columns[0].Width", u"120"},
                             {u"Header.Columns[1].Width", u"80"},
                             {u"Header.AutoSizeIndex", u"1"},
                             {u"Header.Background", u"65280"},
                             {u"Header.DefaultHeight", u"24"},
                             {u"Header.Font.Height", u"-19"},
                             {u"Header.FixedAreaConstraints.MaxHeightPercent", u"40"},
                             {u"Header.FixedAreaConstraints.MaxWidthPercent", u"60"},
                             {u"Header.FixedAreaConstraints.MinHeightPercent", u"5"},
                             {u"Header.FixedAreaConstraints.MinWidthPercent", u"10"},
                             {u"Header.Height", u"30"},
                             {u"Header.MainColumn", u"1"},
                             {u"Header.MaxHeight", u"200"},
                             {u"Header.MinHeight", u"12"},
                             {u"Header.Options", u"[hoColumnResize,hoHotTrack,hoShowSortGlyphs,hoVisible]"},
                             {u"Header.SortColumn", u"1"},
                             {u"Header.SortDirection", u"sdDescending"},
                             {u"Header.Style", u"hsPlates"},
                             {u"ScrollBarOptions.AlwaysVisible", u"True"},
                             {u"ScrollBarOptions.HorizontalIncrement", u"7"},
                             {u"ScrollBarOptions.ScrollBars", u"ssVertical"},
                             {u"ScrollBarOptions.ScrollBarStyle", u"sbm3D"},
                             {u"ScrollBarOptions.VerticalIncrement", u"9"},
                             {u"Colors.DisabledColor", u"1"},
                             {u"Colors.DropMarkColor", u"2"},
                             {u"Colors.DropTargetColor", u"3"},
                             {u"Colors.FocusedSelectionColor", u"14220532"},
                             {u"Colors.GridLineColor", u"5"},
                             {u"Colors.TreeLineColor", u"6"},
                             {u"Colors.UnfocusedSelectionColor", u"7"},
                             {u"Colors.BorderColor", u"8"},
                             {u"Colors.HotColor", u"255"},
                             {u"Colors.FocusedSelectionBorderColor", u"10"},
                             {u"Colors.UnfocusedSelectionBorderColor", u"11"},
                             {u"Colors.DropTargetBorderColor", u"12"},
                             {u"Colors.SelectionRectangleBlendColor", u"13"},
                             {u"Colors.SelectionRectangleBorderColor", u"14"},
                             {u"Colors.HeaderHotColor", u"15"},
                             {u"Colors.SelectionTextColor", u"16"},
                             {u"ClipboardFormats", u"CSV|Rich Text Format"},
                             {u"TabStop", u"False"},
                             {u"TreeOptions.ExportMode", u"emChecked"},
                             {u"TreeOptions.SelectionOptions", u"[toMultiSelect]"}});
}

// A new tree starts at the values a definition leaves out, and every value of it and of its parts
// (events bound to the form's methods, references to the form's components) comes back.
TEST(Published, EveryValueOfTheTreeComesBackFromAWholeDefinition) {
    SCREEN_TEST(); // fonts need the application
    // The root provides the methods the tree's events are bound to by name when the definition is
    // read back.
    TTreeRoot Root(nullptr);
    (new TPopupMenu(&Root))->SetName(u"Menu1");
    // One reason serves both the defaults check and the round trip.
    const char* MainColumn = "the first column makes it 0 from -1; a tree with columns always has one";
    // Every declared default must hold on a new tree, except MainColumn, which the first column
    // moves.
    ExpectDeclaredDefaults(TLeanStringTree::StaticClass(), &Root, {{u"Header.MainColumn", MainColumn}});
    // The parent switches, the main column, the tab order and the clipboard formats are each left
    // out of the round trip with their reason.
    TPassedOver Passed = FollowsItsParent();
    Passed.push_back({u"Header.MainColumn", MainColumn});
    Passed.push_back({u"TabOrder", "a place among a parent's controls; this tree has no parent"});
    Passed.push_back({u"ClipboardFormats", "takes only the names of registered formats; see the table"});
    // Writes a tree whose values all differ from a new tree's into a definition and reads it back
    // through the root.
    ExpectRoundTrip(TLeanStringTree::StaticClass(), &Root, Passed);
}

// A tree read from a form definition makes the nodes of its root count once it has loaded (also
// when it reads as read-only), keeps its main column among its columns, orders its columns by
// its reading direction and holds its header to its constraints; a new count later adds to the
// nodes made.
TEST(Published, ATreeReadFromADefinitionMakesItsNodesAndOrdersItsHeader) {
    SCREEN_TEST(); // windows and fonts need the application
    // The whole round trip runs once for a writable tree and once for a read-only one.
    for (const bool ReadOnly : {false, true}) {
        SCOPED_TRACE(ReadOnly ? "read-only" : "writable");
        TTreeForm Written(nullptr);
        TLeanStringTree& W = *Written.Tree1;
        // Three root nodes. The reading tree must make them itself once it has loaded.
        W.SetRootNodeCount(3);
        auto* Options = W.TreeOptions();
        // Bidi column ordering is what makes the reader reverse the columns for a right-to-left
        // tree.
        Options->SetAutoOptions(Options->AutoOptions() +
                                TLTAutoOptions{toAutoBidiColumnOrdering, toAutoSort});
        if (ReadOnly) Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toReadOnly});
        TLTHeader* H = W.Header();
        // Column 0 is "Name" and column 1 is "Size". After reading right to left, "Size" takes
        // position 0.
        H->Columns()->Add()->SetText(u"Name");
        H->Columns()->Add()->SetText(u"Size");
        H->SetOptions(H->Options() + TLTHeaderOptions{hoVisible});
        // 40 pixels is well above the 20 pixels a 20 percent constraint allows on this 100-pixel
        // tree.
        H->SetHeight(40);
        H->SetSortColumn(0);
        W.SetBiDiMode(bdRightToLeft);
        H->Columns()->ResetPositionOrder(false); // stored left to right: the reader orders them
        // A main column beyond the columns and a height above the header's constraint, as an
        // edited definition may hold them.
        W.SetComponentState(W.ComponentState() + TComponentState{csLoading});
        H->SetMainColumn(5);
        H->FixedAreaConstraints()->SetMaxHeightPercent(20);
        // Loading ends before writing, so the tree is written as a loaded one.
        W.SetComponentState(W.ComponentState() - TComponentState{csLoading});
        ASSERT_EQ(H->Height(), 40);
        TBytesStream Out;
        {
            // The writer lives in its own block, so it is finished and gone before the stream is
            // rewound and read.
            TWriter Writer(&Out);
            Writer.WriteComponent(&Written);
        }
        Out.SetPosition(0);

        TTreeForm Read(nullptr);
        {
            TReader Reader(&Out);
            // Reads into the form that already exists, so its Tree1, which already has a window,
            // takes the values.
            Reader.ReadComponent(&Read);
        }
        TLeanStringTree& T = *Read.Tree1;
        EXPECT_EQ(T.RootNodeCount(), 3u);
        // The nodes exist once loading ends, not just the stored count.
        EXPECT_EQ(WalkedNodes(T), 3);
        EXPECT_EQ(T.TreeOptions()->MiscOptions().Contains(toReadOnly), ReadOnly);
        // Main column 5 is brought into range as the last of the two columns.
        EXPECT_EQ(T.Header()->MainColumn(), 1) << "the last column";
        // With right-to-left reading, the first position holds column 1.
        EXPECT_EQ(T.Header()->Columns()->ColumnFromPosition(TColumnPosition(0)), 1)
            << "read from the right, the first column comes last";
        // 20 percent of the tree's 100-pixel height caps the header at 20, down from the 40 it was
        // written with.
        EXPECT_LE(T.Header()->Height(), 20);

        // After loading, a new count adds nodes to a writable tree, growing it from 3 to 5. A
        // read-only tree keeps both its 3 nodes and its count.
        T.SetRootNodeCount(5);
        EXPECT_EQ(WalkedNodes(T), ReadOnly ? 3 : 5);
        EXPECT_EQ(T.RootNodeCount(), ReadOnly ? 3u : 5u);
    }
}
