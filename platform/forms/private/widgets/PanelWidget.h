#pragma once

#include <QWidget>

class TPanel;

namespace forms {

// The widget of a TPanel: paints the background, the bevels and the caption in the
// centre. Children, painted over it, hide the caption where they cover it. GUI thread only.
class PanelWidget : public QWidget {
public:
    explicit PanelWidget(TPanel* panel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPanel* m_panel;
};

} // namespace forms
