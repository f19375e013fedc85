#pragma once

#include <QWidget>

class QStackedLayout;

namespace controls {

class DetailsView;
class ItemListView;

// The widget of the shell list: the list view, and for the details style the details view
// in its place, one shown at a time over the same model and selection. The frame itself is
// nameless to a screen reader: the view shown carries the component's name (setViewName).
// GUI thread only.
class ShellListFrame : public QWidget {
    Q_OBJECT
public:
    explicit ShellListFrame(QWidget* parent = nullptr);

    ItemListView* list() const { return m_list; }
    // Made the first time it is shown.
    DetailsView* details() const { return m_details; }
    void showDetails(bool details);
    bool showsDetails() const;
    // The accessible name of the views, the frame's own being left empty.
    void setViewName(const QString& name);

signals:
    // The details view was made: for its owner to connect it.
    void detailsMade(DetailsView* details);

private:
    void nameShown();

    QString m_name;
    QStackedLayout* m_layout;
    ItemListView* m_list;
    DetailsView* m_details = nullptr;
};

} // namespace controls
