// Every class this program registers starts at the values its form definitions leave out, so
// that a value set back to its default survives being stored.
#include "support/PublishedTestSupport.h"

TEST(DeclaredDefaults, EveryRegisteredClassStartsAtWhatADefinitionLeavesOut) {
    const char* Built =
        "a dialog built in code, never kept as a form definition: what its constructor sets is its design";
    const TPassedOver Passed{
        {u"TfrmTerm", Built},
    };
    ExpectDeclaredDefaultsOf(RegisteredComponentClasses(), Passed);
}
