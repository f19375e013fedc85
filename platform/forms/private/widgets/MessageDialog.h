#pragma once

#include <QMessageBox>

namespace forms {

// The framework's modal box with one OK button, centred on the screen: ShowMessage's note
// and the application's error report. Object names: "MessageBox", its text "MessageText"
// (also its accessible name, so screen readers read the text), the button "OK".
class MessageDialog {
public:
    static void show(const QString& text, const QString& title, QMessageBox::Icon icon);
    // The text as shown: a carriage return, alone or before a line feed, starts a line.
    static QString displayText(const QString& text);
};

} // namespace forms
