#pragma once

// Colours, cursors and font attributes as layouts write them, and their Qt equivalents.

#include <forms/Properties.h>
#include <forms/Set.h>

#include <QColor>
#include <QPalette>
#include <cstdint>

// A colour: 0x00BBGGRR for a fixed colour, or a system colour (high byte 0xFF) that follows
// the platform's palette.
enum TColor : std::int32_t {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clScrollBar = std::int32_t(0xFF000000),
    clBackground = std::int32_t(0xFF000001),
    clActiveCaption = std::int32_t(0xFF000002),
    clInactiveCaption = std::int32_t(0xFF000003),
    clMenu = std::int32_t(0xFF000004),
    clWindow = std::int32_t(0xFF000005),
    clWindowFrame = std::int32_t(0xFF000006),
    clMenuText = std::int32_t(0xFF000007),
    clWindowText = std::int32_t(0xFF000008),
    clCaptionText = std::int32_t(0xFF000009),
    clActiveBorder = std::int32_t(0xFF00000A),
    clInactiveBorder = std::int32_t(0xFF00000B),
    clAppWorkSpace = std::int32_t(0xFF00000C),
    clHighlight = std::int32_t(0xFF00000D),
    clHighlightText = std::int32_t(0xFF00000E),
    clBtnFace = std::int32_t(0xFF00000F),
    clBtnShadow = std::int32_t(0xFF000010),
    clGrayText = std::int32_t(0xFF000011),
    clBtnText = std::int32_t(0xFF000012),
    clInactiveCaptionText = std::int32_t(0xFF000013),
    clBtnHighlight = std::int32_t(0xFF000014),
    cl3DDkShadow = std::int32_t(0xFF000015),
    cl3DLight = std::int32_t(0xFF000016),
    clInfoText = std::int32_t(0xFF000017),
    clInfoBk = std::int32_t(0xFF000018),
};

enum TCursor {
    crDefault,
    crArrow,
    crIBeam,
    crCross,
    crSizeWE,
    crSizeNS,
    crHSplit,
    crVSplit,
    crHandPoint,
    crHourGlass,
    crNo
};

enum TFontCharset { ANSI_CHARSET, DEFAULT_CHARSET, SYMBOL_CHARSET, OEM_CHARSET };

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = forms::Set<TFontStyle>;

namespace forms {

// A system colour follows the palette (clBtnFace is the palette's Button colour, clWindow
// its Base, clWindowText its Text...); a fixed colour is itself.
QColor toQColor(TColor color, const QPalette& palette);
Qt::CursorShape toCursorShape(TCursor cursor);

const EnumTable<TColor>& colorNames();
const EnumTable<TCursor>& cursorNames();
const EnumTable<TFontCharset>& charsetNames();
const EnumTable<TFontStyle>& fontStyleNames();

// A colour property: a colour's name (clBtnFace) or its number ($00FF00 or 65280).
template <class C> PropertyInfo colorProperty(const QString& name, void (C::*setter)(TColor))
{
    return {name, [setter](Component& c, const LayoutValue& v, PropertyContext&) {
                const TColor color = v.kind == LayoutValue::Kind::Integer
                                         ? static_cast<TColor>(std::int32_t(v.toInteger()))
                                         : enumValue(colorNames(), v.toIdentifier());
                (static_cast<C&>(c).*setter)(color);
            }};
}

} // namespace forms
