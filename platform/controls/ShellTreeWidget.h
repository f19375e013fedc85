#pragma once

#include <QTreeView>

namespace controls {

// The tree view of the shell tree: a right click opens the context menu for the node under
// the mouse while the selection stays where it was (RightClickSelect), and F5 asks for a
// refresh of the selected folder. GUI thread only.
class ShellTreeWidget : public QTreeView {
    Q_OBJECT
public:
    explicit ShellTreeWidget(QWidget* parent = nullptr);

signals:
    void contextMenuRequested(const QModelIndex& index, const QPoint& globalPos);
    void refreshRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Focus alone makes no node current: until the user chooses, nothing is selected.
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace controls
