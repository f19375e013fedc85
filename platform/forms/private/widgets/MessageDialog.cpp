#include <widgets/MessageDialog.h>

#include <widgets/WindowCentring.h>

#include <QAbstractButton>
#include <QLabel>
#include <QShowEvent>

namespace forms {

namespace {

// The box takes its final size as it is shown (it wraps a long text to the screen's
// width then), so it is centred there, by that size.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            WindowCentring::centre(this);
    }
};

} // namespace

QString MessageDialog::displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void MessageDialog::show(const QString& text, const QString& title, QMessageBox::Icon icon)
{
    const QString shown = displayText(text);
    CentredMessageBox box(icon, title, shown, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setAccessibleName(title);
    box.setTextFormat(Qt::PlainText);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setObjectName(QStringLiteral("MessageText"));
        label->setAccessibleName(shown);
    }
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setObjectName(QStringLiteral("OK"));
        ok->setText(QStringLiteral("OK"));
    }
    box.exec();
}

} // namespace forms
