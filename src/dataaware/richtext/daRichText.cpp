// Registration of the rich text part of the data-aware library.
#include "dataaware/richtext/daRichText.h"

// Hands each of the part's eleven classes to RegisterClass, one call per class; a class of this
// part left off the list is not registered here.
void RegisterDataAwareRichTextClasses() {
    for (TClass C :
         {TdaRichEditStrings::StaticClass(), TdaCustomRichEdit::StaticClass(), TdaDBRichEdit::StaticClass(),
          TdaPrintMargins::StaticClass(), TdaRTFHeaderFooter::StaticClass(), TdaCustomDialog::StaticClass(),
          TdaMemoDlg::StaticClass(), TdaMemoDialog::StaticClass(), TdaRichParagraphDialog::StaticClass(),
          TdaRichTabDialog::StaticClass(), TdaRichEditForm::StaticClass()})
        RegisterClass(C);
}
