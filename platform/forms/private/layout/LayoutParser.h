#pragma once

#include <layout/LayoutNode.h>

#include <QString>

namespace forms {

// Reads the text of a layout description into its tree of objects; throws LayoutError with
// the file name and line of the first fault.
//
// The format: UTF-8 text. One "object Name: Class ... end" block per component, nested as
// the controls are; properties are "Name = value", in any order, before, between or after
// the children. "//" starts a comment. Names and identifiers ignore case.
//
//   object Form1: TForm1            // the root: the form's own class, as its FormTable names it
//     Width = 697                   // integer (also -11, $00FF00)
//     Caption = 'It''s'#13'Form1' + // string: single quotes, '' for a quote, #13 or #$0D a
//       ' here'                     //   character code; neighbours and + join
//     Position = poScreenCenter     // identifier (enumeration value, True/False, colour name)
//     Font.Height = -11             // dotted property name
//     Font.Style = [fsBold]         // set of identifiers
//     OnCreate = FormCreate         // event: a handler of the form's table
//     object Splitter1: TSplitter   // owned by the form, placed in the enclosing control
//       Left = 273
//     end
//     object Tree1: TPanel
//       Align = alLeft
//     end
//   end
class LayoutParser {
public:
    static LayoutNode parse(const QString& fileName, const QString& text);
};

} // namespace forms
