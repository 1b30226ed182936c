/*
 * Option setters store a new flag set, return early when it equals the old one, and otherwise
 * decide what the owning tree must redo. Paint, selection and misc changes go to the tree's
 * Apply…Change methods, which receive both the old and the new set. Auto and string options only
 * repaint, and only when one particular flag flips and the tree is live. AssignTo copies through
 * the setters so that the destination's owner reacts as if each value had been set by hand.
 * Published registers each set as a named property with its default.
 */
#include "tree/LeanTreeOptions.h"

#include "tree/BaseLeanTree.h"

#include "platform/base/ScopeGuard.h"

namespace {

// Returns the flags present in exactly one of the two sets. For example, Old {a,b} and New {b,c}
// give {a} + {c} = {a,c}.
template <class S> S Changed(const S& Old, const S& New) {
    return (Old - New) + (New - Old);
}

// Repainting is only worthwhile once the tree exists, has finished loading and owns a window
// handle.
bool Live(TBaseLeanTree* Tree) {
    return Tree && !Tree->ComponentState().Contains(csLoading) && Tree->HandleAllocated();
}

} // namespace

TCustomLeanTreeOptions::TCustomLeanTreeOptions(TBaseLeanTree* AOwner) : FOwner(AOwner) {}

TPersistent* TCustomLeanTreeOptions::GetOwner() const {
    return FOwner;
}

void TCustomLeanTreeOptions::SetPaintOptions(TLTPaintOptions Value) {
    if (Value == FPaintOptions) return;
    // toShowRoot is forced on only when toFixedIndent is newly added. Clearing toShowRoot later
    // while fixed indent stays on is not blocked.
    const TLTPaintOptions Old = FPaintOptions;
    // A fixed indent needs the root level's indent.
    if ((Value - Old).Contains(toFixedIndent)) Value.Include(toShowRoot);
    FPaintOptions = Value;
    if (FOwner) FOwner->ApplyPaintOptionsChange(Old, Value);
}

void TCustomLeanTreeOptions::SetAnimationOptions(TLTAnimationOptions Value) {
    // Stored without a comparison and without telling the owner.
    FAnimationOptions = Value;
}

void TCustomLeanTreeOptions::SetAutoOptions(TLTAutoOptions Value) {
    if (Value == FAutoOptions) return;
    const TLTAutoOptions Old = FAutoOptions;
    FAutoOptions = Value;
    // Only a flip of toAutoSpanColumns triggers a repaint. The other auto flags are stored without
    // any effect here.
    if (Changed(Old, Value).Contains(toAutoSpanColumns) && Live(FOwner)) FOwner->Invalidate();
}

void TCustomLeanTreeOptions::SetSelectionOptions(TLTSelectionOptions Value) {
    if (Value == FSelectionOptions) return;
    const TLTSelectionOptions Old = FSelectionOptions;
    FSelectionOptions = Value;
    if (FOwner) FOwner->ApplySelectionOptionsChange(Old, Value);
}

void TCustomLeanTreeOptions::SetMiscOptions(TLTMiscOptions Value) {
    if (Value == FMiscOptions) return;
    const TLTMiscOptions Old = FMiscOptions;
    FMiscOptions = Value;
    if (FOwner) FOwner->ApplyMiscOptionsChange(Old, Value);
}

void TCustomLeanTreeOptions::AssignTo(TPersistent* Dest) {
    // If Dest is not an options object, the call falls through to TPersistent::AssignTo.
    if (auto* Options = dynamic_cast<TCustomLeanTreeOptions*>(Dest)) {
        Options->SetPaintOptions(FPaintOptions);
        Options->SetAnimationOptions(FAnimationOptions);
        Options->SetAutoOptions(FAutoOptions);
        Options->SetSelectionOptions(FSelectionOptions);
        Options->SetMiscOptions(FMiscOptions);
        return;
    }
    TPersistent::AssignTo(Dest);
}

void TCustomStringTreeOptions::SetStringOptions(TLTStringOptions Value) {
    if (Value == FStringOptions) return;
    const TLTStringOptions Old = FStringOptions;
    FStringOptions = Value;
    if (Changed(Old, Value).Contains(toShowStaticText) && Live(Owner())) Owner()->Invalidate();
}

void TCustomStringTreeOptions::AssignTo(TPersistent* Dest) {
    // There is no return here, so the base AssignTo still runs and copies the five base sets. A
    // destination of the base type gets only those five sets.
    if (auto* Options = dynamic_cast<TCustomStringTreeOptions*>(Dest))
        Options->SetStringOptions(FStringOptions);
    TCustomLeanTreeOptions::AssignTo(Dest);
}

void TStringTreeOptions::Published(TPublisher<TStringTreeOptions>& P) {
    using C = TStringTreeOptions;
    P.Property(u"AnimationOptions", &C::AnimationOptions, &C::SetAnimationOptions)
        .Default(TLTAnimationOptions{});
    P.Property(u"AutoOptions", &C::AutoOptions, &C::SetAutoOptions).Default(DefaultAutoOptions);
    P.Property(u"ExportMode", &C::ExportMode, &C::SetExportMode).Default(emAll);
    P.Property(u"MiscOptions", &C::MiscOptions, &C::SetMiscOptions).Default(DefaultMiscOptions);
    P.Property(u"PaintOptions", &C::PaintOptions, &C::SetPaintOptions).Default(DefaultPaintOptions);
    P.Property(u"SelectionOptions", &C::SelectionOptions, &C::SetSelectionOptions)
        .Default(TLTSelectionOptions{});
    P.Property(u"StringOptions", &C::StringOptions, &C::SetStringOptions).Default(DefaultStringOptions);
}

// ---- The tree's side of the option changes ---------------------------------------------------

void TBaseLeanTree::ApplyPaintOptionsChange(TLTPaintOptions Old, TLTPaintOptions New) {
    const TLTPaintOptions Diff = Changed(Old, New);
    const bool Loading = ComponentState().Contains(csLoading);
    // Skipped while loading. Each filtered node adds its height when the flag turns on and removes
    // it when the flag turns off. It also counts toward FVisibleCount if fully visible. For
    // example, three filtered rows of height 18 add 54 to the total height.
    if (!Loading && Diff.Contains(toShowFilteredNodes)) {
        // Filtered nodes give their rows back, or take them away.
        const bool Update = HandleAllocated();
        if (Update) BeginUpdate();
        // The guard ends the update even if the loop throws, keeping BeginUpdate and EndUpdate
        // paired.
        TScopeExit Updated([&] {
            if (Update) EndUpdate();
        });
        StopCacheValidation();
        const bool Shown = New.Contains(toShowFilteredNodes);
        for (PLeanNode Run = GetFirstNoInit(false); Run; Run = GetNextNoInit(Run, false)) {
            if (!Run->States.Contains(vsFiltered)) continue;
            if (FullyVisible(Run)) {
                if (Shown)
                    ++FVisibleCount;
                else
                    --FVisibleCount;
            }
            ChangeTotalHeight(Run, Shown ? Run->NodeHeight : -static_cast<int>(Run->NodeHeight), true);
        }
    }
    // Everything below needs a window and a finished load.
    if (!HandleAllocated() || Loading) return;
    if (Diff.Contains(toThemeAware) || Diff.Contains(toUseExplorerTheme)) {
        // Themes switch on only if the desktop is themed. Either theme flag changing rebuilds the
        // button and line images.
        if ((New - Old).Contains(toThemeAware) && StyleServices::DesktopThemed())
            DoStateChange({tsUseThemes});
        else if ((Old - New).Contains(toThemeAware))
            DoStateChange({}, {tsUseThemes});
        BuildButtonAndLineImages(true, true);
    }
    if (Diff.Contains(toChildrenAbove)) {
        // The cache is marked stale and unusable. It is revalidated immediately only when no
        // BeginUpdate is pending.
        DoStateChange({tsValidationNeeded}, {tsUseCache});
        if (FUpdateCount == 0) {
            StartCacheValidation();
            Invalidate();
        }
    }
    Invalidate();
}

void TBaseLeanTree::ApplySelectionOptionsChange(TLTSelectionOptions Old, TLTSelectionOptions New) {
    const TLTSelectionOptions Diff = Changed(Old, New);
    const TLTSelectionOptions Added = New - Old;
    // Toggling multi-select either way clears the selection. For the constraints, only adding one
    // clears it.
    if (Diff.Contains(toMultiSelect) || Added.Contains(toLevelSelectConstraint) ||
        Added.Contains(toSiblingSelectConstraint))
        ClearSelection();
    if ((Old - New).Contains(toExtendedFocus) && FFocusedColumn > 0 && HandleAllocated()) {
        FFocusedColumn = Header()->MainColumn();
        Invalidate();
    }
    // This runs even without a handle. Whenever extended focus is off, focus returns to the main
    // column.
    if (!New.Contains(toExtendedFocus)) FFocusedColumn = Header()->MainColumn();
}

void TBaseLeanTree::ApplyMiscOptionsChange(TLTMiscOptions Old, TLTMiscOptions New) {
    // Nothing happens while loading or before a window exists.
    if (ComponentState().Contains(csLoading) || !HandleAllocated()) return;
    const TLTMiscOptions Diff = Changed(Old, New);
    if (Diff.Contains(toCheckSupport)) Invalidate();
    // At design time only the check-support repaint applies. Window recreation and drop
    // registration are skipped.
    if (ComponentState().Contains(csDesigning)) return;
    if (Diff.Contains(toFullRepaintOnResize)) RecreateWnd();
    if (Diff.Contains(toAcceptOLEDrop)) UpdateDropTargetRegistration();
}
