// Every class this program registers starts at the values its form definitions leave out, so
// that a value set back to its default survives being stored.
#include "tree/Tree.h"
#include "tree/LeanStringTree.h"

#include "support/PublishedTestSupport.h"

TEST(DeclaredDefaults, EveryRegisteredClassStartsAtWhatADefinitionLeavesOut) {
    // Without an application object here: the tree classes alone.
    RegisterTreeClasses();
    ExpectDeclaredDefaultsOf({TLeanStringTree::StaticClass()});
}
