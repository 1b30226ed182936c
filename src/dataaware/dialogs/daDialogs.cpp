/*
 * Registers the data dialog classes, and then the record view's spacing and margin classes, with
 * the class registry, so that each can be found and made by its name. The single function does no
 * other work: two loops over fixed lists, each entry handed to RegisterClass.
 */
#include "dataaware/dialogs/daDialogs.h"

#include "dataaware/dialogs/daFilterForm.h"
#include "dataaware/dialogs/daGridFilterTypes.h"
#include "dataaware/dialogs/daInputDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "dataaware/dialogs/daLookupDlg.h"
#include "dataaware/dialogs/daRecordView.h"

// Must run before anything looks one of these classes up by name; a class missing from these lists
// cannot be made from its name.
void RegisterDataAwareDialogClasses() {
    // Each StaticClass() value is passed unchanged to RegisterClass; this list holds the dialogs,
    // their forms and their persistent parts.
    for (TClass C : {TdaCustomDialog::StaticClass(),
                     TdaLocateDlg::StaticClass(),
                     TdaLocateDialog::StaticClass(),
                     TdaTempKeyCombo::StaticClass(),
                     TdaLookupDlg::StaticClass(),
                     TdaCustomLookupDialog::StaticClass(),
                     TdaSearchDialog::StaticClass(),
                     TdaDBLookupComboDlg::StaticClass(),
                     TdaFilterDialog::StaticClass(),
                     TdaFilterDlg::StaticClass(),
                     TdaFilterDialogView::StaticClass(),
                     TdaFieldOperators::StaticClass(),
                     TdaFilterDialogRounding::StaticClass(),
                     TdaFilterPropertyOptions::StaticClass(),
                     TdaSQLTablesCollection::StaticClass(),
                     TdaSQLTablesCollectionItem::StaticClass(),
                     TdaInputStringForm::StaticClass(),
                     TdaInputTwoStringForm::StaticClass(),
                     TdaRecordViewDialog::StaticClass(),
                     TdaRecordViewForm::StaticClass(),
                     TdaFormGridFilterTypes::StaticClass()})
        RegisterClass(C);
    // The record view's spacing and margins, named in form definitions.
    for (TClass C : {TdaEditSpacing::StaticClass(), TdaVerticalSpacing::StaticClass(),
                     TdaHorizontalSpacing::StaticClass(), TdaMargin::StaticClass()})
        RegisterClass(C);
}
