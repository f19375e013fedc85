#include <forms/TFont.h>

QFont TFont::toQFont() const
{
    QFont font;
    // The designed family is rarely installed on this host; fontconfig's substitute for it
    // would be arbitrary, so an unknown family falls back to the host's sans serif.
    font.setFamilies({Name, QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    if (Height != 0)
        font.setPixelSize(Height < 0 ? -Height : Height);
    font.setBold(Style.contains(fsBold));
    font.setItalic(Style.contains(fsItalic));
    font.setUnderline(Style.contains(fsUnderline));
    font.setStrikeOut(Style.contains(fsStrikeOut));
    return font;
}
