// Every class this program registers starts at the values its form definitions leave out, so
// that a value set back to its default survives being stored.
#include "support/PublishedTestSupport.h"

// Entries in Passed are matched either as a whole class name or as Class.Property for one
// property, each paired with the reason it is passed over.
TEST(DeclaredDefaults, EveryRegisteredClassStartsAtWhatADefinitionLeavesOut) {
    const char* Built =
        "a dialog built in code, never kept as a form definition: what its constructor sets is its design";
    const char* Job = "starts at the running program's name, which no declaration can hold";
    const char* ListStyle =
        "follows its drop-down list style (what it reads changes once its window exists), "
        "not a value of its own";
    // The key kinds are these: a whole class, whose design is what its constructor sets; the
    // calendar's day and time, fixed only when it is made; ReadOnly, which tracks the list style;
    // and PrintJobName, which takes the running program's name.
    const TPassedOver Passed{
        {u"TdaFilterDialogView", Built},
        {u"TdaInputStringForm", Built},
        {u"TdaInputTwoStringForm", Built},
        {u"TdaLocateDlg", Built},
        {u"TdaLookupDlg", Built},
        {u"TdaMemoDlg", Built},
        {u"TdaRecordViewForm", Built},
        {u"TdaFormGridFilterTypes", Built},
        {u"TdaRichEditForm", Built},
        {u"TdaRichParagraphDialog", Built},
        {u"TdaRichTabDialog", Built},
        {u"TdaMonthCalendar.Date", "starts at the day it is made"},
        {u"TdaMonthCalendar.Time", "starts at the time of day it is made"},
        {u"TdaKeyCombo.ReadOnly", ListStyle},
        {u"TdaTempKeyCombo.ReadOnly", ListStyle},
        {u"TdaCustomRichEdit.PrintJobName", Job},
        {u"TdaDBRichEdit.PrintJobName", Job},
    };
    // Each class from RegisteredComponentClasses is checked except what Passed names.
    ExpectDeclaredDefaultsOf(RegisteredComponentClasses(), Passed);
}
