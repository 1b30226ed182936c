// What the IDE's own classes publish: every name through the type information in its order, with
// the value a new instance starts at, and the values a form definition keeps.

#include "ide/DirIter.h"

#include "platform/gui/Forms.h"
#include "support/EventRootForm.h"
#include "support/PublishedTestSupport.h"

namespace {

// A form with a handler for every kind of event the IDE's classes publish.
class TIdeForm : public TEventRootForm {
    DECLARE_CLASS(TIdeForm, TEventRootForm)
public:
    using TEventRootForm::TEventRootForm;

private:
    static void Published(TPublisher<TIdeForm>& P) {
        PublishHandler<decltype(tDirIterator::OnFileFound)>(P, u"FileFound");
        PublishHandler<decltype(tDirIterator::OnDirFound)>(P, u"DirFound");
        PublishHandler<decltype(tDirIterator::OnFileFoundExt)>(P, u"FileFoundExt");
        PublishHandler<decltype(tDirIterator::OnDirFoundExt)>(P, u"DirFoundExt");
    }
};

} // namespace

TEST(Published, EveryIdeClassPublishesItsListInOrder) {
    TForm Form(nullptr);
    const std::vector<TPublishedList> Lists{
        {tDirIterator::StaticClass(),
         TComponent::StaticClass(),
         {{u"Path", u""},
          {u"OnFileFound", u""},
          {u"OnDirFound", u""},
          {u"OnFileFoundExt", u""},
          {u"OnDirFoundExt", u""},
          {u"ScanSubdirs", u"True"}},
         {}},
    };
    for (const TPublishedList& L : Lists)
        ExpectPublishedList(L, &Form);
}

// Every class written with values other than its defaults and its events bound to methods of
// the form, read into a new instance; and every class starts at the values a form definition
// leaves out.
TEST(Published, IdeClassesKeepTheirValuesInAFormDefinition) {
    TIdeForm Form(nullptr);
    ExpectRoundTrip(tDirIterator::StaticClass(), &Form);
    ExpectDeclaredDefaults(tDirIterator::StaticClass(), &Form);
}
