#pragma once

#include "LayoutNode.h"

#include <QString>

namespace forms {

// Reads the text of a layout description into its tree of objects; throws LayoutError with
// the file name and line of the first fault. The format is in this folder's README.
class LayoutParser {
public:
    static LayoutNode parse(const QString& fileName, const QString& text);
};

} // namespace forms
