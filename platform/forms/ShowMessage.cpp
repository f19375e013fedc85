/*
 * Shows the text without an icon, captioned with Qt's application name while no Application
 * exists.
 */
#include "ShowMessage.h"

#include "MessageDialog.h"
#include "TApplication.h"

#include <QCoreApplication>

void ShowMessage(const QString& text)
{
    const QString title = Application ? Application->Title() : QCoreApplication::applicationName();
    forms::MessageDialog::show(text, title, QMessageBox::NoIcon);
}
