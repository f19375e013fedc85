/*
 * Shows a modal message box with an OK button, centred on the primary screen, and returns once it
 * is dismissed.
 */
#include "MessageDialog.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace forms {

QString MessageDialog::displayText(const QString& text)
{
    QString shown = text;
    // Pairs go first; otherwise each \r\n would become two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void MessageDialog::show(const QString& text, const QString& title, QMessageBox::Icon icon)
{
    const QString shown = displayText(text);
    QMessageBox box(icon, title, shown, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setAccessibleName(title);
    // Text that looks like markup is shown literally.
    box.setTextFormat(Qt::PlainText);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setObjectName(QStringLiteral("MessageText"));
        label->setAccessibleName(shown);
    }
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setObjectName(QStringLiteral("OK"));
        ok->setText(QStringLiteral("OK"));
    }
    // The size must be settled before the move, which halves it to find the top left corner.
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
}

} // namespace forms
