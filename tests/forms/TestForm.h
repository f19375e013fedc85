#pragma once

// The tests' own form class over layouts/TestForm.fm, and a seam that answers modal boxes.

#include "FormTable.h"
#include "TApplication.h"
#include "TForm.h"
#include "TPanel.h"
#include "TSplitter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

class TTestForm;
inline TTestForm* TestForm1 = nullptr;

class TTestForm : public TForm {
public:
    // Per-test hooks: set before creating, reset in init().
    static inline bool throwInConstructor = false;
    static inline std::function<void(TTestForm&)> onCreate;

    explicit TTestForm(forms::Component* owner) : TForm(owner)
    {
        referenceSetInConstructor = TestForm1 == this;
        if (throwInConstructor)
            throw std::runtime_error("the constructor failed");
    }

    static const forms::FormTable& formTable()
    {
        static const forms::FormTable table(
            QStringLiteral("TTestForm"), QStringLiteral(":/layouts/TestForm.fm"),
            {
                forms::field(QStringLiteral("Splitter1"), &TTestForm::Splitter1),
                forms::field(QStringLiteral("Tree1"), &TTestForm::Tree1),
                forms::field(QStringLiteral("Panel1"), &TTestForm::Panel1),
                forms::field(QStringLiteral("Splitter2"), &TTestForm::Splitter2),
                forms::field(QStringLiteral("Files1"), &TTestForm::Files1),
                forms::field(QStringLiteral("List1"), &TTestForm::List1),
            },
            {
                forms::handler(QStringLiteral("FormCreate"), &TTestForm::FormCreate),
            });
        return table;
    }

    void FormCreate(forms::Component*)
    {
        if (onCreate)
            onCreate(*this);
    }

    TSplitter* Splitter1 = nullptr;
    TPanel* Tree1 = nullptr;
    TPanel* Panel1 = nullptr;
    TSplitter* Splitter2 = nullptr;
    TPanel* Files1 = nullptr;
    TPanel* List1 = nullptr;
    bool referenceSetInConstructor = false;
};

// Answers every modal message box that comes up with OK, keeping what it showed. It looks
// for the box from a timer, as the box's own loop is running while the test waits.
class ModalAnswerer {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QPoint centre;
    };

    ModalAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    // What the user saw before pressing OK, in order.
    QList<Box> boxes;
    // Runs while a box is up, before it is answered.
    std::function<void(QMessageBox&)> whileShown;

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        auto* label = box->findChild<QLabel*>(QStringLiteral("MessageText"));
        boxes.append({box->windowTitle(), label ? label->text() : QString(), box->icon(),
                      box->frameGeometry().center()});
        if (whileShown)
            whileShown(*box);
        if (auto* ok = box->findChild<QPushButton*>(QStringLiteral("OK")))
            ok->click();
        else
            box->reject();
    }

    QTimer m_timer;
};
