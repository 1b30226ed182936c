// Every class this program registers starts at the values its form definitions leave out, so
// that a value set back to its default survives being stored.

#include "support/PublishedTestSupport.h"

TEST(DeclaredDefaults, EveryRegisteredClassStartsAtWhatADefinitionLeavesOut) {
    // A placement starts with its declared options only on a form (Published checks it there).
    const char* OnAForm = "a placement owned by anything but a form starts with no options";
    ExpectDeclaredDefaultsOf(RegisteredComponentClasses(), {{u"TKitFormPlacement.Options", OnAForm},
                                                            {u"TKitFormStorage.Options", OnAForm}});
}
