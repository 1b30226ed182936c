// Every class this program registers starts at the values its form definitions leave out, so
// that a value set back to its default survives being stored.

#include "support/PublishedTestSupport.h"

TEST(DeclaredDefaults, EveryRegisteredClassStartsAtWhatADefinitionLeavesOut) {
    ExpectDeclaredDefaultsOf(RegisteredComponentClasses());
}
