#pragma once

#include <QString>

// The simple modal message box: the text, one OK button, centred on the screen, captioned
// with the application's title. A carriage return (character 13) starts a new line; long
// lines wrap. Returns when the user dismisses it. GUI thread only.
void ShowMessage(const QString& text);
