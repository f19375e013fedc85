/*
 * Runs the life of the program: completes forms, runs the event loop and reports exceptions. The
 * first form to reach finishFormCreation becomes the main form, which Run shows before it enters
 * the loop. The main form's end and a failed creation both lead to Terminate, which sets a flag
 * that Run checks and leaves the loop if Run is active. Errors go from HandleException through
 * report to OnException or a dialog, with a qCritical line as the last resort.
 */
#include <forms/TApplication.h>

#include <widgets/ApplicationAccessible.h>

#include <forms/FormTable.h>
#include <forms/LayoutError.h>
#include <widgets/MessageDialog.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>

TApplication* Application = nullptr;

TApplication::TApplication(forms::Component* owner) : Component(owner)
{
    // A later instance leaves the global pointer as it is.
    if (!Application)
        Application = this;
    forms::ApplicationAccessible::install();
    // The main form's closing ends the loop (see Terminate), not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QCoreApplication::arguments();
    SetTitle(defaultTitle(arguments.isEmpty() ? QString() : arguments.first()));
}

void TApplication::SetTitle(const QString& title)
{
    m_title = title;
    // The window system names the program's windows by this (the class of WM_CLASS, which
    // task bars group and label by), read when the first window is made.
    QCoreApplication::setApplicationName(title);
}

TApplication::~TApplication()
{
    // The forms go first, while Application still answers their questions.
    destroyComponents();
    if (Application == this)
        Application = nullptr;
}

const forms::ClassInfo& TApplication::classInfo()
{
    static const forms::ClassInfo info(QStringLiteral("TApplication"), &Component::classInfo(),
                                       nullptr, {});
    return info;
}

void TApplication::Initialize()
{
    if (QFile::exists(IconResource))
        SetIcon(QIcon(IconResource));
}

void TApplication::SetIcon(const QIcon& icon)
{
    m_icon = icon;
    QApplication::setWindowIcon(icon);
}

QString TApplication::defaultTitle(const QString& programPath)
{
    const QString fileName = programPath.section(QLatin1Char('/'), -1);
    // Dots that lead the name (a hidden file's) are part of it, not an extension.
    qsizetype start = 0;
    while (start < fileName.size() && fileName.at(start) == QLatin1Char('.'))
        ++start;
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'), start);
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    if (base.isEmpty())
        return base;
    return base.left(1) + base.mid(1).toLower();
}

void TApplication::finishFormCreation(TForm* form, const forms::FormTable* table,
                                      const std::function<void()>& clearReference)
{
    const bool first = !m_mainForm;
    // Set before the layout is read, so that OnCreate already finds its form as the main one; the
    // catch below undoes it.
    if (first)
        m_mainForm = form;
    try {
        if (table)
            form->readLayout(*table);
        form->OnCreate.callUnguarded(form);
    } catch (...) {
        // The caller's reference and m_mainForm are cleared before the delete, because ~TForm
        // calls formDestroyed, which would otherwise call Terminate before the exit code is set.
        clearReference();
        if (m_mainForm == form)
            m_mainForm = nullptr;
        delete form;
        formCreationFailed(std::current_exception());
    }
}

void TApplication::formCreationFailed(std::exception_ptr exception)
{
    HandleException(exception);
    // Must precede Terminate, which passes it to the loop's exit.
    m_exitCode = 1;
    Terminate();
}

void TApplication::formDestroyed(TForm* form)
{
    if (form != m_mainForm)
        return;
    m_mainForm = nullptr;
    Terminate();
}

void TApplication::Run()
{
    if (m_terminated || !m_mainForm)
        return;
    m_running = true;
    forms::guarded([this] { m_mainForm->Show(); });
    // Show may already have led to Terminate. An exit requested before exec starts has no effect,
    // so the flag must be checked here.
    if (!m_terminated)
        QApplication::exec();
    m_running = false;
}

void TApplication::Terminate()
{
    // Before Run the flag alone is enough: Run then returns without showing the main form.
    m_terminated = true;
    if (m_running)
        QCoreApplication::exit(m_exitCode);
}

QString TApplication::messageOf(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        // LayoutError fills this text through toStdString, which gives UTF-8.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

void TApplication::HandleException(std::exception_ptr exception) noexcept
{
    try {
        report(messageOf(exception));
    } catch (...) {
        try {
            qCritical().noquote() << messageOf(exception);
        } catch (...) {
        }
    }
}

void TApplication::report(const QString& message) noexcept
{
    try {
        if (OnException) {
            try {
                // Unguarded, so that a throwing handler is caught here and the default dialog
                // still appears.
                OnException.callUnguarded(this, message);
                return;
            } catch (...) {
                // The application's own report failed; fall back to the default one.
            }
        }
        ShowException(message);
    } catch (...) {
        try {
            qCritical().noquote() << message;
        } catch (...) {
        }
    }
}

void TApplication::ShowException(const QString& message)
{
    forms::MessageDialog::show(message, m_title, QMessageBox::Critical);
}
