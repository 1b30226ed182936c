#pragma once
// Questions in the GUI test program: one that no script answers fails the running test, even
// when the exception it raises is caught on the way.

#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Questions.h"
#include "support/TestDriver.h"

#include <functional>

#include <gtest/gtest.h>

inline void FailTestsOnUnscriptedQuestions() {
    SetUnscriptedQuestionHandler([](const String& Message) { ADD_FAILURE() << StringToUtf8(Message); });
}

// For a test about unscripted questions: counts them instead of failing.
class TExpectUnscripted {
public:
    TExpectUnscripted() {
        SetUnscriptedQuestionHandler([this](const String&) { ++FCount; });
    }
    ~TExpectUnscripted() { FailTestsOnUnscriptedQuestions(); }
    TExpectUnscripted(const TExpectUnscripted&) = delete;
    TExpectUnscripted& operator=(const TExpectUnscripted&) = delete;
    int Count() const { return FCount; }

private:
    int FCount = 0;
};

// Answers a modal form of class TDlg as its user would: the form shows, Acts works in it, and
// the form's modal result is the answer.
template <class TDlg> TQuestionHandler User(std::function<void(TDlg* Dlg)> Acts) {
    return [Acts](const TQuestion& Q, TAnswer& A) {
        auto* Dlg = dynamic_cast<TDlg*>(Q.Form);
        ASSERT_NE(Dlg, nullptr);
        Dlg->Show();
        ProcessMessages();
        Acts(Dlg);
        A.Result = Dlg->ModalResult();
    };
}
