#pragma once

#include <forms/Component.h>
#include <forms/Event.h>
#include <forms/TForm.h>

#include <QIcon>
#include <QString>
#include <exception>
#include <functional>
#include <new>
#include <type_traits>

// The application object: creates the forms, runs the loop until the main form closes,
// and reports exceptions that reach the framework. One instance, reachable as Application.
// GUI thread only.
class TApplication : public forms::Component {
public:
    // The program icon is taken from this Qt resource when the program has one.
    static inline const QString IconResource = QStringLiteral(":/MAINICON.png");

    // The first instance becomes the global Application.
    explicit TApplication(forms::Component* owner = nullptr);
    ~TApplication() override;
    static const forms::ClassInfo& classInfo();

    void Initialize();

    // Creates a form of class T, owned by this object. The reference holds the new instance
    // before its construction begins, and is emptied again if construction fails (the
    // constructor, its layout or its OnCreate threw): the failure is reported, start-up
    // ends and exitCode() becomes 1. The first form created is the main form.
    template <class T> void CreateForm(T*& reference);

    // Shows the main form and runs the loop until the main form closes or Terminate().
    void Run();
    void Terminate();
    bool terminated() const { return m_terminated; }
    int exitCode() const { return m_exitCode; }

    TForm* MainForm() const { return m_mainForm; }
    // Called by a form's destructor: freeing the main form ends the application.
    void formDestroyed(TForm* form);

    QString Title() const { return m_title; }
    // Also the application's name, which the window system's class of its windows follows
    // (set it before the first window is shown).
    void SetTitle(const QString& title);
    // The program file's name without directory, cut at its first "." (dots leading the
    // name do not cut it), all but the first character in lower case: FOO.BAR.EXE is Foo.
    static QString defaultTitle(const QString& programPath);

    QIcon Icon() const { return m_icon; }
    void SetIcon(const QIcon& icon);

    // The report of an exception that reached the framework: OnException when set,
    // otherwise ShowException. Never throws.
    void HandleException(std::exception_ptr exception) noexcept;
    // The same report for a message: OnException when set, otherwise ShowException.
    void report(const QString& message) noexcept;
    // A message box with the message, captioned with the Title.
    void ShowException(const QString& message);
    static QString messageOf(std::exception_ptr exception);

    forms::Event<forms::Component*, const QString&> OnException;

private:
    void finishFormCreation(TForm* form, const forms::FormTable* table,
                            const std::function<void()>& clearReference);
    void formCreationFailed(std::exception_ptr exception);

    TForm* m_mainForm = nullptr;
    QString m_title;
    QIcon m_icon;
    bool m_terminated = false;
    bool m_running = false;
    int m_exitCode = 0;
};

extern TApplication* Application;

template <class T> void TApplication::CreateForm(T*& reference)
{
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    const forms::FormTable* table = nullptr;
    if constexpr (requires { T::formTable(); })
        table = &T::formTable();
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    T* form = nullptr;
    try {
        form = ::new (storage) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        formCreationFailed(std::current_exception());
        return;
    }
    reference = form;
    finishFormCreation(form, table, [&reference] { reference = nullptr; });
}
