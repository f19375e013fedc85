/*
 * Gives the form tests a form whose construction and creation each test can steer from outside. A
 * static table pairs name strings with the class's member pointers and its handler method, so code
 * holding the table can fill the panels and splitters and call the handler. The hooks are static,
 * so they are shared by every instance and hold their value until something changes them.
 */
#pragma once

// The tests' own form class over layouts/TestForm.fm.

#include <forms/FormTable.h>
#include <forms/TApplication.h>
#include <forms/TForm.h>
#include <forms/TPanel.h>
#include <forms/TSplitter.h>

#include <functional>
#include <stdexcept>

class TTestForm;
inline TTestForm* TestForm1 = nullptr;

class TTestForm : public TForm {
public:
    // Per-test hooks: set before creating, reset in init().
    static inline bool throwInConstructor = false;
    static inline std::function<void(TTestForm&)> onCreate;

    explicit TTestForm(forms::Component* owner) : TForm(owner)
    {
        // Taken before the possible throw, while construction is still running: true only if the
        // global already points at this very object by now.
        referenceSetInConstructor = TestForm1 == this;
        if (throwInConstructor)
            throw std::runtime_error("the constructor failed");
    }

    static const forms::FormTable& formTable()
    {
        // Built on the first call and shared afterwards. The strings are separate from the member
        // names, so renaming a member leaves its string as it was.
        static const forms::FormTable table(
            QStringLiteral("TTestForm"), QStringLiteral(":/layouts/TestForm.fm"),
            {
                forms::field(QStringLiteral("Splitter1"), &TTestForm::Splitter1),
                forms::field(QStringLiteral("Tree1"), &TTestForm::Tree1),
                forms::field(QStringLiteral("Panel1"), &TTestForm::Panel1),
                forms::field(QStringLiteral("Splitter2"), &TTestForm::Splitter2),
                forms::field(QStringLiteral("Files1"), &TTestForm::Files1),
                forms::field(QStringLiteral("List1"), &TTestForm::List1),
            },
            {
                forms::handler(QStringLiteral("FormCreate"), &TTestForm::FormCreate),
            });
        return table;
    }

    void FormCreate(forms::Component*)
    {
        // Calling an empty std::function would throw, so a form without a hook skips the call.
        if (onCreate)
            onCreate(*this);
    }

    TSplitter* Splitter1 = nullptr;
    TPanel* Tree1 = nullptr;
    TPanel* Panel1 = nullptr;
    TSplitter* Splitter2 = nullptr;
    TPanel* Files1 = nullptr;
    TPanel* List1 = nullptr;
    bool referenceSetInConstructor = false;
};
