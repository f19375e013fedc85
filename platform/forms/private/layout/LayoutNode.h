#pragma once

#include <forms/LayoutValue.h>

#include <vector>

namespace forms {

// One "Name = value" line of a layout description; name may be dotted (Font.Height).
struct LayoutProperty {
    QString name;
    LayoutValue value;
    int line = 0;
};

// One "object Name: Class ... end" block of a layout description, as the parser reads it.
struct LayoutNode {
    QString name;
    QString className;
    int line = 0;
    std::vector<LayoutProperty> properties;
    std::vector<LayoutNode> children;
};

} // namespace forms
