/*
 * Translates colour and cursor constants into Qt values and supplies the tables that pair constant
 * names with those constants. Plain colours are split into their channels, while system colours
 * are looked up in the caller's palette and so follow it. Each table is built on first use and
 * then shared by reference for the rest of the run.
 */
#include <forms/Graphics.h>

namespace forms {

QColor toQColor(TColor color, const QPalette& palette)
{
    // Unsigned, so that the mask and the shifts treat the top byte as plain bits and not as a
    // sign.
    const auto value = static_cast<std::uint32_t>(color);
    // A zero top byte marks a plain colour with red in the lowest byte and blue in the third:
    // 0x00FF8000 gives red 0, green 128, blue 255.
    if ((value & 0xFF000000u) == 0)
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    switch (color) {
    case clWindow:
        return palette.color(QPalette::Base);
    // QPalette has no roles for menu or caption text, so these share the role meant for text on a
    // Base background.
    case clWindowText:
    case clMenuText:
    case clCaptionText:
    case clInactiveCaptionText:
        return palette.color(QPalette::Text);
    case clBtnText:
        return palette.color(QPalette::ButtonText);
    case clHighlight:
    case clActiveCaption:
        return palette.color(QPalette::Highlight);
    case clHighlightText:
        return palette.color(QPalette::HighlightedText);
    case clBtnShadow:
        return palette.color(QPalette::Dark);
    case clBtnHighlight:
        return palette.color(QPalette::Light);
    case cl3DDkShadow:
    case clWindowFrame:
        return palette.color(QPalette::Shadow);
    case cl3DLight:
        return palette.color(QPalette::Midlight);
    // Names the Disabled group explicitly; the other cases read the palette's current group.
    case clGrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case clInfoText:
        return palette.color(QPalette::ToolTipText);
    case clInfoBk:
        return palette.color(QPalette::ToolTipBase);
    // Several constants fold into the Button role, so the original constant cannot be told from
    // the resulting colour.
    case clBtnFace:
    case clMenu:
    case clScrollBar:
    case clActiveBorder:
    case clInactiveBorder:
    case clInactiveCaption:
        return palette.color(QPalette::Button);
    case clBackground:
    case clAppWorkSpace:
    // A system value without a case of its own also ends as the window background, so there is no
    // failure result to handle.
    default:
        return palette.color(QPalette::Window);
    }
}

Qt::CursorShape toCursorShape(TCursor cursor)
{
    switch (cursor) {
    // Control::SetCursor() unsets the cursor for crDefault and does not come here with it; a
    // caller that does gets a definite shape, the arrow.
    case crDefault:
    case crArrow:
        return Qt::ArrowCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crCross:
        return Qt::CrossCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crNo:
        return Qt::ForbiddenCursor;
    }
    // Reached for a value that no case names, which then shows as the arrow.
    return Qt::ArrowCursor;
}

const EnumTable<TColor>& colorNames()
{
    // A system colour added here needs a case in toQColor() as well, or it shows as the window
    // background.
    static const EnumTable<TColor> names = {
        {"clBlack", clBlack},
        {"clMaroon", clMaroon},
        {"clGreen", clGreen},
        {"clOlive", clOlive},
        {"clNavy", clNavy},
        {"clPurple", clPurple},
        {"clTeal", clTeal},
        {"clGray", clGray},
        {"clSilver", clSilver},
        {"clRed", clRed},
        {"clLime", clLime},
        {"clYellow", clYellow},
        {"clBlue", clBlue},
        {"clFuchsia", clFuchsia},
        {"clAqua", clAqua},
        {"clWhite", clWhite},
        {"clScrollBar", clScrollBar},
        {"clBackground", clBackground},
        {"clActiveCaption", clActiveCaption},
        {"clInactiveCaption", clInactiveCaption},
        {"clMenu", clMenu},
        {"clWindow", clWindow},
        {"clWindowFrame", clWindowFrame},
        {"clMenuText", clMenuText},
        {"clWindowText", clWindowText},
        {"clCaptionText", clCaptionText},
        {"clActiveBorder", clActiveBorder},
        {"clInactiveBorder", clInactiveBorder},
        {"clAppWorkSpace", clAppWorkSpace},
        {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText},
        {"clBtnFace", clBtnFace},
        {"clBtnShadow", clBtnShadow},
        {"clGrayText", clGrayText},
        {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText},
        {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow},
        {"cl3DLight", cl3DLight},
        {"clInfoText", clInfoText},
        {"clInfoBk", clInfoBk},
    };
    return names;
}

const EnumTable<TCursor>& cursorNames()
{
    // These are the names for the Cursor property in Control::classInfo(). A cursor added here
    // also needs a case in toCursorShape(), or it shows as the arrow.
    static const EnumTable<TCursor> names = {
        {"crDefault", crDefault},     {"crArrow", crArrow},   {"crIBeam", crIBeam},
        {"crCross", crCross},         {"crSizeWE", crSizeWE}, {"crSizeNS", crSizeNS},
        {"crHSplit", crHSplit},       {"crVSplit", crVSplit}, {"crHandPoint", crHandPoint},
        {"crHourGlass", crHourGlass}, {"crNo", crNo},
    };
    return names;
}

const EnumTable<TFontCharset>& charsetNames()
{
    static const EnumTable<TFontCharset> names = {
        {"ANSI_CHARSET", ANSI_CHARSET},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
        {"SYMBOL_CHARSET", SYMBOL_CHARSET},
        {"OEM_CHARSET", OEM_CHARSET},
    };
    return names;
}

// Each entry names a single style. Control::classInfo() passes this table to setProperty() and not
// to enumProperty(), because Font.Style takes a set of styles.
const EnumTable<TFontStyle>& fontStyleNames()
{
    static const EnumTable<TFontStyle> names = {
        {"fsBold", fsBold},
        {"fsItalic", fsItalic},
        {"fsUnderline", fsUnderline},
        {"fsStrikeOut", fsStrikeOut},
    };
    return names;
}

} // namespace forms
