#pragma once

#include <QWidget>

class TForm;

namespace forms {

// The top-level widget of a TForm: tells the form when the window manager resizes it and
// when it closes. GUI thread only.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* form);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TForm* m_form;
};

} // namespace forms
