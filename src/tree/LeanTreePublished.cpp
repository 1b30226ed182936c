// What form definitions store of the string tree, its header and its columns.

#include "tree/LeanStringTree.h"

#include "platform/gui/Menus.h"

namespace {

// The nine column options that Options is compared against when writing. A column whose options
// equal exactly this set writes no Options entry.
constexpr TLTColumnOptions StoredColumnDefaults{coAllowClick,     coDraggable,   coEnabled,
                                                coParentBidiMode, coParentColor, coResizable,
                                                coShowDropMark,   coVisible,     coAllowFocus};

// An old option's name in the set of today that has it.
template <class TOption> bool AddRenamed(TSet<TOption>& Set, const String& Name) {
    // A negative value means TOption has no such name. The set is then left alone, and false lets
    // the caller try the next set.
    const int Value = GetEnumValue(TypeInfo<TOption>(), Name);
    if (Value < 0) return false;
    Set.Include(static_cast<TOption>(Value));
    return true;
}

// Older definitions held all options in one set: empty the five sets of today, then give each
// old name, "vo" turned into "to", to the set that knows it.
void ReadOldOptions(TBaseLeanTree* Tree, TOldLTOptions Value) {
    TCustomLeanTreeOptions* Options = Tree->TreeOptions();
    TLTAnimationOptions Animation;
    TLTAutoOptions Auto;
    TLTSelectionOptions Selection;
    TLTMiscOptions Misc;
    TLTPaintOptions Paint;
    // Reads each old ordinal from the first one up to voToggleOnDblClick. Ordinals past it are not
    // looked at.
    for (int I = 0; I <= static_cast<int>(voToggleOnDblClick); ++I) {
        if (!Value.Contains(static_cast<TOldLTOption>(I))) continue;
        // The name loses its first two characters and takes "to" in front, so an ordinal named
        // voFoo is looked up as toFoo.
        const String Name = u"to" + GetEnumName(TypeInfo<TOldLTOption>(), I).substr(2);
        // The || chain stops at the first set that knows the name, in the order Misc, Animation,
        // Auto, Selection, Paint. A name no set knows is dropped without error.
        AddRenamed(Misc, Name) || AddRenamed(Animation, Name) || AddRenamed(Auto, Name) ||
            AddRenamed(Selection, Name) || AddRenamed(Paint, Name);
    }
    // All five sets are replaced, so any option the old value does not name ends up off, not kept.
    Options->SetAnimationOptions(Animation);
    Options->SetAutoOptions(Auto);
    Options->SetSelectionOptions(Selection);
    Options->SetMiscOptions(Misc);
    Options->SetPaintOptions(Paint);
}

} // namespace

// Column properties. A Default value is left out when writing, and a Stored rule decides per
// column whether the entry is written.
void TLeanTreeColumn::Published(TPublisher<TLeanTreeColumn>& P) {
    using C = TLeanTreeColumn;
    P.Property(u"Alignment", &C::Alignment, &C::SetAlignment).Default(taLeftJustify);
    // The bidi mode is written only when the column does not follow its parent's; Color below uses
    // the same rule with coParentColor.
    P.Property(u"BiDiMode", &C::BiDiMode, &C::SetBiDiMode).Stored([](C* Column) {
        return !Column->Options().Contains(coParentBidiMode);
    });
    // The caption alignment is written only when the column uses its own caption alignment, and
    // then not when it is left-justified.
    P.Property(u"CaptionAlignment", &C::CaptionAlignment, &C::SetCaptionAlignment)
        .Default(taLeftJustify)
        .Stored([](C* Column) { return Column->Options().Contains(coUseCaptionAlignment); });
    P.Property(u"CheckType", &C::CheckType, &C::SetCheckType).Default(ctCheckBox);
    P.Property(u"CheckState", &C::CheckState, &C::SetCheckState).Default(csUncheckedNormal);
    P.Property(u"CheckBox", &C::CheckBox, &C::SetCheckBox).Default(false);
    P.Property(u"Color", &C::Color, &C::SetColor).As(ColorTypeInfo()).Stored([](C* Column) {
        return !Column->Options().Contains(coParentColor);
    });
    P.Property(u"DefaultSortDirection", &C::DefaultSortDirection, &C::SetDefaultSortDirection)
        .Default(sdAscending);
    // Caption and hint are stored under their wide names below.
    P.Property(u"Hint", &C::Hint, &C::SetHint).Stored(false);
    P.Property(u"ImageIndex", &C::ImageIndex, &C::SetImageIndex).Default(-1);
    P.Property(u"Layout", &C::Layout, &C::SetLayout).Default(LeanTreeHeader::blGlyphLeft);
    P.Property(u"Margin", &C::Margin, &C::SetMargin).Default(4);
    P.Property(u"MaxWidth", &C::MaxWidth, &C::SetMaxWidth).Default(10000);
    P.Property(u"MinWidth", &C::MinWidth, &C::SetMinWidth).Default(10);
    // Compared as a whole set: one option more or fewer than the nine defaults writes the full
    // set.
    P.Property(u"Options", &C::Options, &C::SetOptions).Default(StoredColumnDefaults);
    // No default is given, so the position is always written.
    P.Property(u"Position", &C::Position, &C::SetPosition);
    P.Property(u"Spacing", &C::Spacing, &C::SetSpacing).Default(3);
    P.Property(u"Style", &C::Style, &C::SetStyle).Default(vsText);
    P.Property(u"Tag", &C::Tag, &C::SetTag).Default(0);
    // Never written under this name; WideText below holds the caption.
    P.Property(u"Text", &C::Text, &C::SetText).Stored(false);
    P.Property(u"Width", &C::Width, &C::SetWidth).Default(50);
    // Caption and hint are stored under these names, and only when they say something.
    P.Property(u"WideText", &C::Text, &C::SetText).Stored([](C* Column) { return !Column->Text().empty(); });
    P.Property(u"WideHint", &C::Hint, &C::SetHint).Stored([](C* Column) { return !Column->Hint().empty(); });
}

// All four percentages default to zero, so only limits that were set are written.
void TLTFixedAreaConstraints::Published(TPublisher<TLTFixedAreaConstraints>& P) {
    using C = TLTFixedAreaConstraints;
    P.Property(u"MaxHeightPercent", &C::MaxHeightPercent, &C::SetMaxHeightPercent).Default(0);
    P.Property(u"MaxWidthPercent", &C::MaxWidthPercent, &C::SetMaxWidthPercent).Default(0);
    P.Property(u"MinHeightPercent", &C::MinHeightPercent, &C::SetMinHeightPercent).Default(0);
    P.Property(u"MinWidthPercent", &C::MinWidthPercent, &C::SetMinWidthPercent).Default(0);
}

void TLTHeader::Published(TPublisher<TLTHeader>& P) {
    using C = TLTHeader;
    // No default is given, so AutoSizeIndex is always written.
    P.Property(u"AutoSizeIndex", &C::AutoSizeIndex, &C::SetAutoSizeIndex);
    P.Property(u"Background", &C::Background, &C::SetBackground).As(ColorTypeInfo()).Default(clBtnFace);
    P.Property(u"Columns", &C::Columns, &C::SetColumns);
    P.Property(u"DefaultHeight", &C::DefaultHeight, &C::SetDefaultHeight).Default(19);
    // The header font is written only when the header does not take the tree's font.
    P.Property(u"Font", &C::Font, &C::SetFont).Stored([](C* Header) { return !Header->ParentFont(); });
    // The setter copies the read values into the header's own constraints object instead of
    // putting a new object in its place.
    P.Property(
        u"FixedAreaConstraints", &C::FixedAreaConstraints,
        [](C* Header, TLTFixedAreaConstraints* Value) { Header->FixedAreaConstraints()->Assign(Value); });
    P.Property(u"Height", &C::Height, &C::SetHeight).Default(19);
    P.Property(u"Images", &C::Images, &C::SetImages);
    // A new header has no main column; the first column added makes it 0.
    P.Property(u"MainColumn", &C::MainColumn, &C::SetMainColumn).Default(0);
    P.Property(u"MaxHeight", &C::MaxHeight, &C::SetMaxHeight).Default(10000);
    P.Property(u"MinHeight", &C::MinHeight, &C::SetMinHeight).Default(10);
    // Written only when the options differ from exactly these three.
    P.Property(u"Options", &C::Options, &C::SetOptions)
        .Default(TLTHeaderOptions{hoColumnResize, hoDrag, hoShowSortGlyphs});
    P.Property(u"ParentFont", &C::ParentFont, &C::SetParentFont).Default(false);
    P.Property(u"PopupMenu", &C::PopupMenu, &C::SetPopupMenu);
    P.Property(u"SortColumn", &C::SortColumn, &C::SetSortColumn).Default(-1);
    P.Property(u"SortDirection", &C::SortDirection, &C::SetSortDirection).Default(sdAscending);
    P.Property(u"Style", &C::Style, &C::SetStyle).Default(hsThickButtons);
}

// Scroll bar settings. Both scroll increments default to 20 pixels.
void TScrollBarOptions::Published(TPublisher<TScrollBarOptions>& P) {
    using C = TScrollBarOptions;
    P.Property(u"AlwaysVisible", &C::AlwaysVisible, &C::SetAlwaysVisible).Default(false);
    P.Property(u"HorizontalIncrement", &C::HorizontalIncrement, &C::SetHorizontalIncrement).Default(20);
    P.Property(u"ScrollBars", &C::ScrollBars, &C::SetScrollBars).Default(StdCtrls::ssBoth);
    P.Property(u"ScrollBarStyle", &C::ScrollBarStyle, &C::SetScrollBarStyle).Default(sbmRegular);
    P.Property(u"VerticalIncrement", &C::VerticalIncrement, &C::SetVerticalIncrement).Default(20);
}

// Sixteen colors described by one table. Each row gives the stored name, the index passed to Color
// and SetColor, and the default left out when writing.
void TLTColors::Published(TPublisher<TLTColors>& P) {
    struct TNamed {
        const char16_t* Name;
        TLTColorIndex Index;
        TColor Default;
    };
    static constexpr TNamed Colors[] = {
        {u"DisabledColor", ciDisabledColor, clBtnShadow},
        {u"DropMarkColor", ciDropMarkColor, clHighlight},
        {u"DropTargetColor", ciDropTargetColor, clHighlight},
        {u"FocusedSelectionColor", ciFocusedSelectionColor, clHighlight},
        {u"GridLineColor", ciGridLineColor, clBtnFace},
        {u"TreeLineColor", ciTreeLineColor, clBtnShadow},
        {u"UnfocusedSelectionColor", ciUnfocusedSelectionColor, clBtnFace},
        {u"BorderColor", ciBorderColor, clBtnFace},
        {u"HotColor", ciHotColor, clWindowText},
        {u"FocusedSelectionBorderColor", ciFocusedSelectionBorderColor, clHighlight},
        {u"UnfocusedSelectionBorderColor", ciUnfocusedSelectionBorderColor, clBtnFace},
        {u"DropTargetBorderColor", ciDropTargetBorderColor, clHighlight},
        {u"SelectionRectangleBlendColor", ciSelectionRectangleBlendColor, clHighlight},
        {u"SelectionRectangleBorderColor", ciSelectionRectangleBorderColor, clHighlight},
        {u"HeaderHotColor", ciHeaderHotColor, clBtnShadow},
        {u"SelectionTextColor", ciSelectionTextColor, clHighlightText},
    };
    // Each getter and setter captures its row's index by value, so every property reads and writes
    // its own slot. As(ColorTypeInfo()) gives each the color type rather than a plain number.
    for (const TNamed& N : Colors)
        P.Property(
             N.Name, [Index = N.Index](TLTColors* C) { return C->Color(Index); },
             [Index = N.Index](TLTColors* C, TColor Value) { C->SetColor(Index, Value); })
            .As(ColorTypeInfo())
            .Default(N.Default);
}

// Tree properties, then the old option sets that are only read, then every event.
void TLeanStringTree::Published(TPublisher<TLeanStringTree>& P) {
    using C = TLeanStringTree;
    P.Property(u"AnimationDuration", &C::AnimationDuration, &C::SetAnimationDuration).Default(200);
    P.Property(u"AutoExpandDelay", &C::AutoExpandDelay, &C::SetAutoExpandDelay).Default(1000);
    P.Property(u"AutoScrollDelay", &C::AutoScrollDelay, &C::SetAutoScrollDelay).Default(1000);
    P.Property(u"AutoScrollInterval", &C::AutoScrollInterval, &C::SetAutoScrollInterval).Default(1);
    // No default is given for the background picture or the image lists and color set below.
    P.Property(u"Background", &C::Background, &C::SetBackground);
    P.Property(u"BackgroundOffsetX", &C::BackgroundOffsetX, &C::SetBackgroundOffsetX).Default(0);
    P.Property(u"BackgroundOffsetY", &C::BackgroundOffsetY, &C::SetBackgroundOffsetY).Default(0);
    P.Property(u"BiDiMode", &C::BiDiMode, &C::SetBiDiMode).Default(bdLeftToRight);
    P.Property(u"BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(Controls::bsSingle);
    P.Property(u"BottomSpace", &C::BottomSpace, &C::SetBottomSpace).Default(0);
    P.Property(u"ButtonFillMode", &C::ButtonFillMode, &C::SetButtonFillMode).Default(fmTreeColor);
    P.Property(u"ButtonStyle", &C::ButtonStyle, &C::SetButtonStyle).Default(bsRectangle);
    P.Property(u"ChangeDelay", &C::ChangeDelay, &C::SetChangeDelay).Default(0);
    P.Property(u"CheckImageKind", &C::CheckImageKind, &C::SetCheckImageKind).Default(ckSystemDefault);
    // The setter copies into the tree's own clipboard formats object; ScrollBarOptions, Header and
    // TreeOptions are read the same way.
    P.Property(u"ClipboardFormats", &C::ClipboardFormats,
               [](C* Tree, TClipboardFormats* Value) { Tree->ClipboardFormats()->Assign(Value); });
    P.Property(u"Colors", &C::Colors, &C::SetColors);
    P.Property(u"CustomCheckImages", &C::CustomCheckImages, &C::SetCustomCheckImages);
    P.Property(u"DefaultNodeHeight", &C::DefaultNodeHeight, &C::SetDefaultNodeHeight).Default(18);
    P.Property(u"DefaultPasteMode", &C::DefaultPasteMode, &C::SetDefaultPasteMode).Default(amAddChildLast);
    P.Property(u"DragHeight", &C::DragHeight, &C::SetDragHeight).Default(350);
    P.Property(u"DragImageKind", &C::DragImageKind, &C::SetDragImageKind).Default(diComplete);
    P.Property(u"DragOperations", &C::DragOperations, &C::SetDragOperations)
        .Default(TDragOperations{doCopy, doMove});
    P.Property(u"DragType", &C::DragType, &C::SetDragType).Default(dtOLE);
    P.Property(u"DragWidth", &C::DragWidth, &C::SetDragWidth).Default(200);
    P.Property(u"DrawSelectionMode", &C::DrawSelectionMode, &C::SetDrawSelectionMode)
        .Default(smDottedRectangle);
    P.Property(u"EditDelay", &C::EditDelay, &C::SetEditDelay).Default(1000);
    P.Property(u"HintAnimation", &C::HintAnimation, &C::SetHintAnimation).Default(hatSystemDefault);
    P.Property(u"HintMode", &C::HintMode, &C::SetHintMode).Default(hmDefault);
    P.Property(u"HotCursor", &C::HotCursor, &C::SetHotCursor).Default(crDefault);
    P.Property(u"Images", &C::Images, &C::SetImages);
    P.Property(u"IncrementalSearch", &C::IncrementalSearch, &C::SetIncrementalSearch).Default(isNone);
    P.Property(u"IncrementalSearchDirection", &C::IncrementalSearchDirection,
               &C::SetIncrementalSearchDirection)
        .Default(sdForward);
    P.Property(u"IncrementalSearchStart", &C::IncrementalSearchStart, &C::SetIncrementalSearchStart)
        .Default(ssFocusedNode);
    P.Property(u"IncrementalSearchTimeout", &C::IncrementalSearchTimeout, &C::SetIncrementalSearchTimeout)
        .Default(1000);
    P.Property(u"Indent", &C::Indent, &C::SetIndent).Default(18);
    P.Property(u"LineMode", &C::LineMode, &C::SetLineMode).Default(lmNormal);
    P.Property(u"LineStyle", &C::LineStyle, &C::SetLineStyle).Default(lsDotted);
    P.Property(u"Margin", &C::Margin, &C::SetMargin).Default(4);
    P.Property(u"NodeAlignment", &C::NodeAlignment, &C::SetNodeAlignment).Default(naProportional);
    // The default of -1 is left out when writing; any other size is stored.
    P.Property(u"NodeDataSize", &C::NodeDataSize, &C::SetNodeDataSize).Default(-1);
    // With the default 0, a tree with no root nodes writes nothing here.
    P.Property(u"RootNodeCount", &C::RootNodeCount, &C::SetRootNodeCount).Default(0);
    P.Property(u"ScrollBarOptions", &C::ScrollBarOptions,
               [](C* Tree, TScrollBarOptions* Value) { Tree->ScrollBarOptions()->Assign(Value); });
    P.Property(u"SelectionBlendFactor", &C::SelectionBlendFactor, &C::SetSelectionBlendFactor).Default(128);
    P.Property(u"SelectionCurveRadius", &C::SelectionCurveRadius, &C::SetSelectionCurveRadius).Default(0);
    P.Property(u"StateImages", &C::StateImages, &C::SetStateImages);
    P.Property(u"TextMargin", &C::TextMargin, &C::SetTextMargin).Default(4);
    P.Property(u"WantTabs", &C::WantTabs, &C::SetWantTabs).Default(false);
    // A tree takes the focus by Tab unless told otherwise.
    P.Property(u"TabStop", &C::TabStop, &C::SetTabStop).Default(true);
    P.Property(u"Header", &C::Header, [](C* Tree, TLTHeader* Value) { Tree->Header()->Assign(Value); });
    P.Property(u"TreeOptions", &C::TreeOptions,
               [](C* Tree, TCustomLeanTreeOptions* Value) { Tree->TreeOptions()->Assign(Value); });
    // The text is stored as WideDefaultText, and only when it is not the usual one.
    P.Property(u"DefaultText", &C::DefaultText, &C::SetDefaultText).Stored(false);
    // Compared with "Node": any other text, the empty one included, is written. "Item" is stored;
    // "Node" is not.
    P.Property(u"WideDefaultText", &C::DefaultText, &C::SetDefaultText).Stored([](C* Tree) {
        return Tree->DefaultText() != u"Node";
    });
    // Older definitions kept every option in one set: read it, write nothing.
    P.Property(
         u"Options", [](C*) { return TOldLTOptions{}; },
         [](C* Tree, TOldLTOptions Value) { ReadOldOptions(Tree, Value); })
        .Stored(false)
        .SkipUnknownElements();
    // Older definitions kept two of the string options here: read them, write nothing.
    P.Property(
         u"StringOptions", [](C*) { return TOldLTStringOptions{}; },
         [](C* Tree, TOldLTStringOptions Value) {
             // Only trees whose options are string options take these values; for any other tree
             // the old value is read and dropped.
             auto* Options = dynamic_cast<TCustomStringTreeOptions*>(Tree->TreeOptions());
             if (!Options) return;
             // New starts empty, so SetStringOptions replaces the whole string option set: any
             // string option other than these two ends up off after reading.
             TLTStringOptions New;
             if (Value.Contains(soSaveCaptions)) New.Include(toSaveCaptions);
             if (Value.Contains(soShowStaticText)) New.Include(toShowStaticText);
             Options->SetStringOptions(New);
         })
        .Stored(false)
        .SkipUnknownElements();
    // Every event the tree raises, in the order of their areas.
    P.Property(u"OnInitNode", &C::OnInitNode);
    // Events are registered with the member alone: no setter, default or stored rule, unlike the
    // properties above.
    P.Property(u"OnInitChildren", &C::OnInitChildren);
    P.Property(u"OnFreeNode", &C::OnFreeNode);
    P.Property(u"OnResetNode", &C::OnResetNode);
    P.Property(u"OnGetNodeDataSize", &C::OnGetNodeDataSize);
    P.Property(u"OnStructureChange", &C::OnStructureChange);
    P.Property(u"OnNodeMoving", &C::OnNodeMoving);
    P.Property(u"OnNodeMoved", &C::OnNodeMoved);
    P.Property(u"OnNodeCopying", &C::OnNodeCopying);
    P.Property(u"OnNodeCopied", &C::OnNodeCopied);
    P.Property(u"OnCompareNodes", &C::OnCompareNodes);
    P.Property(u"OnUpdating", &C::OnUpdating);
    P.Property(u"OnStartOperation", &C::OnStartOperation);
    P.Property(u"OnEndOperation", &C::OnEndOperation);
    // Selection, focus and hot-node events follow the change event.
    P.Property(u"OnChange", &C::OnChange);
    P.Property(u"OnAddToSelection", &C::OnAddToSelection);
    P.Property(u"OnRemoveFromSelection", &C::OnRemoveFromSelection);
    P.Property(u"OnFocusChanging", &C::OnFocusChanging);
    P.Property(u"OnFocusChanged", &C::OnFocusChanged);
    P.Property(u"OnHotChange", &C::OnHotChange);
    // Expand and collapse come as before/after pairs; the "-ing" events come before the change.
    P.Property(u"OnExpanding", &C::OnExpanding);
    P.Property(u"OnCollapsing", &C::OnCollapsing);
    P.Property(u"OnExpanded", &C::OnExpanded);
    P.Property(u"OnCollapsed", &C::OnCollapsed);
    P.Property(u"OnChecking", &C::OnChecking);
    P.Property(u"OnChecked", &C::OnChecked);
    P.Property(u"OnEditing", &C::OnEditing);
    P.Property(u"OnCreateEditor", &C::OnCreateEditor);
    P.Property(u"OnEdited", &C::OnEdited);
    P.Property(u"OnEditCancelled", &C::OnEditCancelled);
    P.Property(u"OnNewText", &C::OnNewText);
    // Text, image and measuring queries for painting a node.
    P.Property(u"OnGetText", &C::OnGetText);
    P.Property(u"OnPaintText", &C::OnPaintText);
    P.Property(u"OnGetImageIndexEx", &C::OnGetImageIndexEx);
    P.Property(u"OnGetImageIndex", &C::OnGetImageIndex);
    P.Property(u"OnGetImageText", &C::OnGetImageText);
    P.Property(u"OnMeasureItem", &C::OnMeasureItem);
    P.Property(u"OnGetCellIsEmpty", &C::OnGetCellIsEmpty);
    P.Property(u"OnGetLineStyle", &C::OnGetLineStyle);
    P.Property(u"OnBeforeDrawTreeLine", &C::OnBeforeDrawTreeLine);
    P.Property(u"OnGetCursor", &C::OnGetCursor);
    // Paint events in the order of the work: whole tree, then item erase, item paint, cell paint
    // and text.
    P.Property(u"OnBeforePaint", &C::OnBeforePaint);
    P.Property(u"OnAfterPaint", &C::OnAfterPaint);
    P.Property(u"OnPaintBackground", &C::OnPaintBackground);
    P.Property(u"OnBeforeItemErase", &C::OnBeforeItemErase);
    P.Property(u"OnAfterItemErase", &C::OnAfterItemErase);
    P.Property(u"OnBeforeItemPaint", &C::OnBeforeItemPaint);
    P.Property(u"OnAfterItemPaint", &C::OnAfterItemPaint);
    P.Property(u"OnBeforeCellPaint", &C::OnBeforeCellPaint);
    P.Property(u"OnAfterCellPaint", &C::OnAfterCellPaint);
    P.Property(u"OnDrawText", &C::OnDrawText);
    P.Property(u"OnShortenString", &C::OnShortenString);
    P.Property(u"OnMeasureTextWidth", &C::OnMeasureTextWidth);
    P.Property(u"OnMeasureTextHeight", &C::OnMeasureTextHeight);
    // Mouse, keyboard, search, menu, help and scroll events.
    P.Property(u"OnNodeClick", &C::OnNodeClick);
    P.Property(u"OnNodeDblClick", &C::OnNodeDblClick);
    P.Property(u"OnColumnClick", &C::OnColumnClick);
    P.Property(u"OnColumnDblClick", &C::OnColumnDblClick);
    P.Property(u"OnNodeHeightTracking", &C::OnNodeHeightTracking);
    P.Property(u"OnNodeHeightDblClickResize", &C::OnNodeHeightDblClickResize);
    P.Property(u"OnCanSplitterResizeNode", &C::OnCanSplitterResizeNode);
    P.Property(u"OnKeyAction", &C::OnKeyAction);
    P.Property(u"OnIncrementalSearch", &C::OnIncrementalSearch);
    P.Property(u"OnGetPopupMenu", &C::OnGetPopupMenu);
    P.Property(u"OnGetHelpContext", &C::OnGetHelpContext);
    P.Property(u"OnScroll", &C::OnScroll);
    P.Property(u"OnShowScrollbar", &C::OnShowScrollbar);
    P.Property(u"OnMouseEnter", &C::OnMouseEnter);
    P.Property(u"OnMouseLeave", &C::OnMouseLeave);
    P.Property(u"OnStateChange", &C::OnStateChange);
    P.Property(u"OnGetHint", &C::OnGetHint);
    P.Property(u"OnGetHintKind", &C::OnGetHintKind);
    P.Property(u"OnGetHintSize", &C::OnGetHintSize);
    P.Property(u"OnDrawHint", &C::OnDrawHint);
    // Drag-and-drop and clipboard events.
    P.Property(u"OnDragAllowed", &C::OnDragAllowed);
    P.Property(u"OnDragOver", &C::OnDragOver);
    P.Property(u"OnDragDrop", &C::OnDragDrop);
    P.Property(u"OnCreateDataObject", &C::OnCreateDataObject);
    P.Property(u"OnCreateDragManager", &C::OnCreateDragManager);
    P.Property(u"OnGetUserClipboardFormats", &C::OnGetUserClipboardFormats);
    P.Property(u"OnRenderOLEData", &C::OnRenderOLEData);
    // Events for node and tree streaming.
    P.Property(u"OnSaveNode", &C::OnSaveNode);
    P.Property(u"OnLoadNode", &C::OnLoadNode);
    P.Property(u"OnSaveTree", &C::OnSaveTree);
    P.Property(u"OnLoadTree", &C::OnLoadTree);
    // Export events come in before/at/after groups for nodes and columns, and before/after pairs
    // for the tree and the header.
    P.Property(u"OnBeforeNodeExport", &C::OnBeforeNodeExport);
    P.Property(u"OnNodeExport", &C::OnNodeExport);
    P.Property(u"OnAfterNodeExport", &C::OnAfterNodeExport);
    P.Property(u"OnBeforeColumnExport", &C::OnBeforeColumnExport);
    P.Property(u"OnColumnExport", &C::OnColumnExport);
    P.Property(u"OnAfterColumnExport", &C::OnAfterColumnExport);
    P.Property(u"OnBeforeTreeExport", &C::OnBeforeTreeExport);
    P.Property(u"OnAfterTreeExport", &C::OnAfterTreeExport);
    P.Property(u"OnBeforeHeaderExport", &C::OnBeforeHeaderExport);
    P.Property(u"OnAfterHeaderExport", &C::OnAfterHeaderExport);
    // Header mouse, drag and paint events.
    P.Property(u"OnHeaderClick", &C::OnHeaderClick);
    P.Property(u"OnHeaderDblClick", &C::OnHeaderDblClick);
    P.Property(u"OnHeaderMouseDown", &C::OnHeaderMouseDown);
    P.Property(u"OnHeaderMouseUp", &C::OnHeaderMouseUp);
    P.Property(u"OnHeaderMouseMove", &C::OnHeaderMouseMove);
    P.Property(u"OnHeaderDragging", &C::OnHeaderDragging);
    P.Property(u"OnHeaderDragged", &C::OnHeaderDragged);
    P.Property(u"OnHeaderDraggedOut", &C::OnHeaderDraggedOut);
    P.Property(u"OnHeaderDraw", &C::OnHeaderDraw);
    P.Property(u"OnHeaderDrawQueryElements", &C::OnHeaderDrawQueryElements);
    P.Property(u"OnAdvancedHeaderDraw", &C::OnAdvancedHeaderDraw);
    P.Property(u"OnGetHeaderCursor", &C::OnGetHeaderCursor);
    // Column width and header height tracking, each with before and after events around it.
    P.Property(u"OnColumnResize", &C::OnColumnResize);
    P.Property(u"OnColumnWidthTracking", &C::OnColumnWidthTracking);
    P.Property(u"OnBeforeColumnWidthTracking", &C::OnBeforeColumnWidthTracking);
    P.Property(u"OnAfterColumnWidthTracking", &C::OnAfterColumnWidthTracking);
    P.Property(u"OnColumnWidthDblClickResize", &C::OnColumnWidthDblClickResize);
    P.Property(u"OnHeaderHeightTracking", &C::OnHeaderHeightTracking);
    P.Property(u"OnBeforeHeaderHeightTracking", &C::OnBeforeHeaderHeightTracking);
    P.Property(u"OnAfterHeaderHeightTracking", &C::OnAfterHeaderHeightTracking);
    P.Property(u"OnHeaderHeightDblClickResize", &C::OnHeaderHeightDblClickResize);
    P.Property(u"OnCanSplitterResizeColumn", &C::OnCanSplitterResizeColumn);
    P.Property(u"OnCanSplitterResizeHeader", &C::OnCanSplitterResizeHeader);
    // The outer pair wraps fitting all columns, the inner pair wraps each column.
    P.Property(u"OnBeforeAutoFitColumns", &C::OnBeforeAutoFitColumns);
    P.Property(u"OnBeforeAutoFitColumn", &C::OnBeforeAutoFitColumn);
    P.Property(u"OnAfterAutoFitColumn", &C::OnAfterAutoFitColumn);
    P.Property(u"OnAfterAutoFitColumns", &C::OnAfterAutoFitColumns);
    P.Property(u"OnBeforeGetMaxColumnWidth", &C::OnBeforeGetMaxColumnWidth);
    P.Property(u"OnAfterGetMaxColumnWidth", &C::OnAfterGetMaxColumnWidth);
    // Docking events are last.
    P.Property(u"OnStartDock", &C::OnStartDock);
    P.Property(u"OnEndDock", &C::OnEndDock);
}
