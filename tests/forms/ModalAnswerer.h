#pragma once

// The tests' one seam for modal message boxes: while it lives, every box that comes up is
// answered with OK, and what it showed is kept. It looks for the box from a timer, as the
// box's own loop is running while the test waits.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>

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
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // The texts of the boxes answered so far, in order.
    QStringList texts() const
    {
        QStringList result;
        for (const Box& box : boxes)
            result << box.text;
        return result;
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

    QTimer m_timer; // GUI thread only
};
