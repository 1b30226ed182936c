/*
 * Registers the editor's classes with the class registry in one call. First come the platform GUI
 * classes and the editor commands. Then come the editor controls, the options container and
 * dialog, the printing, preview, completion, highlighter, hot key and search classes, each by its
 * static class object. Last, it calls CodeEditClipboardFormat.
 */
#include "editor/Editor.h"

#include "editor/AutoComplete.h"
#include "editor/CodeEdit.h"
#include "editor/CodeEditCommands.h"
#include "editor/CodeEditOptionsDialog.h"
#include "editor/CodeEditPrintPreview.h"
#include "editor/EditRegexSearch.h"
#include "editor/EditSearch.h"
#include "editor/HighlighterArduino.h"
#include "editor/HotKey.h"
#include "platform/gui/Gui.h"

void RegisterEditorClasses() {
    RegisterPlatformGuiClasses();
    RegisterEditorCommands();
    RegisterClass(TCustomCodeEdit::StaticClass());
    RegisterClass(TCodeEdit::StaticClass());
    RegisterClass(TCodeEditorOptionsContainer::StaticClass());
    RegisterClass(TCodeEditOptionsDialog::StaticClass());
    RegisterClass(TCodeEditPrintMargins::StaticClass());
    RegisterClass(THeader::StaticClass());
    RegisterClass(TFooter::StaticClass());
    RegisterClass(TCodeEditPrint::StaticClass());
    RegisterClass(TCodeEditPrintPreview::StaticClass());
    RegisterClass(TCodeAutoComplete::StaticClass());
    RegisterClass(TCodeCppHighlighter::StaticClass());
    RegisterClass(TCodeArduHighlighter::StaticClass());
    RegisterClass(TCodeHotKey::StaticClass());
    RegisterClass(TCodeEditSearch::StaticClass());
    RegisterClass(TCodeEditRegexSearch::StaticClass());
    // The clipboard format of copied blocks keeps one number for the whole process.
    CodeEditClipboardFormat();
}
