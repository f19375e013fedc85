#pragma once

#include <QTreeView>

namespace controls {

// The tree view of the shell tree: a right click opens the context menu for the node under
// the mouse, optionally leaving the selection where it was, and F5 asks for a refresh of
// the selected folder. GUI thread only.
class ShellTreeWidget : public QTreeView {
    Q_OBJECT
public:
    explicit ShellTreeWidget(QWidget* parent = nullptr);

    // When set, a right click leaves the selection where it is; otherwise it selects.
    void setRightClickKeepsSelection(bool keep) { m_rightClickKeepsSelection = keep; }

signals:
    void contextMenuRequested(const QModelIndex& index, const QPoint& globalPos);
    void refreshRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Focus alone makes no node current: until the user chooses, nothing is selected.
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_rightClickKeepsSelection = false;
};

} // namespace controls
