/*
 * Builds the records that the IDE hangs on tree nodes and classifies a file by its extension, so
 * that each known extension gets the node type that decides how the file is shown.
 */
#include "ide/MyObjects.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"

tTreeClass::tTreeClass(const String& ACaption, const String& APath, tNodeType aNodeType)
    : FCaption(ACaption), FFullPath(APath), FNodeType(aNodeType) {}

tTreeClass::tTreeClass(const String& ACaption, const String& APath, tNodeType aNodeType, tTabKind aTabKind,
                       bool aSimpleCoding, TDateTime LastModified)
    : FCaption(ACaption), FFullPath(APath), FNodeType(aNodeType), FLastModified(LastModified),
      FTabKind(aTabKind), FSimpleCoding(aSimpleCoding) {}

tNodeType tTreeClass::GetNodeTypeFromFileName(const String& FileName) {
    String Ext = FoldedText(ExtractFileExt(FileName)); // its ASCII letters upper-cased, others folded
    Delete(Ext, 1, 1);                                 // the dot
    // The enum value is looked up by name, "ex" plus the dot-less folded extension, so "Blink.ino"
    // asks for "exINO"; any value matching no case below, including a file with no extension, ends
    // in ntUnknown.
    int Value = GetEnumValue(TypeInfo<tExtensions>(), u"ex" + Ext);
    switch (Value) {
    case exIno:
    case exPde:
    case exC:
    case exCpp:
        return ntFileSrc;
    case ExH:
        return ntFileHeader;
    case ExDll:
        return ntFileDll;
    case exTxt:
        return ntFileTxt;
    case exDoc:
    case exPdf:
        return ntFileDoc;
    case exHTM:
    case exHTML:
        return ntFileHtml;
    case exPrj:
        return ntProjectConfig;
    default: // exHex and unknown extensions
        return ntUnknown;
    }
}
