/*
 * Shows a plain message without an icon, titled by the application object or, lacking one, by Qt's
 * application name.
 */
#include <forms/ShowMessage.h>

#include <forms/TApplication.h>
#include <widgets/MessageDialog.h>

#include <QCoreApplication>

void ShowMessage(const QString& text)
{
    const QString title = Application ? Application->Title() : QCoreApplication::applicationName();
    forms::MessageDialog::show(text, title, QMessageBox::NoIcon);
}
