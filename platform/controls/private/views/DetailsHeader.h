#pragma once

#include <QHeaderView>

namespace controls {

// The details view's column header. Its sections are sized for their labels in the header's
// own font: Qt's header makes room for a bold label, which is drawn only for a highlighted
// section, and loads a second (bold) font for it. This header highlights none.
// GUI thread only.
class DetailsHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit DetailsHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

} // namespace controls
