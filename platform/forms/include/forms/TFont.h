#pragma once

#include <forms/Graphics.h>

#include <QFont>
#include <QString>

// A control's font as layouts describe it. Height is in pixels: negative for the height of
// the characters (-11 is 8 points at 96 pixels per inch), positive for the cell height.
class TFont {
public:
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    int Height = -11;
    QString Name = QStringLiteral("MS Sans Serif");
    TFontStyles Style;

    // The Qt font: a family the host lacks falls back to the host's usual sans serif.
    QFont toQFont() const;
    friend bool operator==(const TFont&, const TFont&) = default;
};
