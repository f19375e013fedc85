#include "TForm.h"

#include "FormTable.h"
#include "FormWindow.h"
#include "LayoutReader.h"
#include "Properties.h"
#include "TApplication.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

const forms::EnumTable<TPosition>& positionNames()
{
    static const forms::EnumTable<TPosition> names = {
        {"poDesigned", poDesigned},
        {"poDefault", poDefault},
        {"poDefaultPosOnly", poDefaultPosOnly},
        {"poDefaultSizeOnly", poDefaultSizeOnly},
        {"poScreenCenter", poScreenCenter},
        {"poDesktopCenter", poDesktopCenter},
        {"poMainFormCenter", poMainFormCenter},
        {"poOwnerFormCenter", poOwnerFormCenter},
    };
    return names;
}

QPoint centredIn(const QRect& area, const QSize& size)
{
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

} // namespace

TForm::TForm(forms::Component* owner) : Control(owner, new forms::FormWindow(this))
{
    Control::setVisible(false);
    setBounds(0, 0, 320 + FrameWidth, 240 + FrameHeight);
}

TForm::~TForm()
{
    if (Application)
        Application->formDestroyed(this);
}

const forms::ClassInfo& TForm::classInfo()
{
    static const forms::ClassInfo info(
        QStringLiteral("TForm"), &Control::classInfo(), forms::ClassInfo::factory<TForm>(),
        {
            forms::intProperty(QStringLiteral("ClientWidth"), &TForm::setClientWidth),
            forms::intProperty(QStringLiteral("ClientHeight"), &TForm::setClientHeight),
            forms::enumProperty(QStringLiteral("Position"), &TForm::setPosition, positionNames()),
            forms::intProperty(QStringLiteral("PixelsPerInch"), &TForm::setPixelsPerInch),
            forms::intProperty(QStringLiteral("TextHeight"), &TForm::setTextHeight),
            forms::boolProperty(QStringLiteral("OldCreateOrder"), &TForm::setOldCreateOrder),
            forms::eventProperty(QStringLiteral("OnCreate"), &TForm::OnCreate),
        });
    return info;
}

QRect TForm::clientRect() const
{
    return QRect(0, 0, std::max(width() - FrameWidth, 0), std::max(height() - FrameHeight, 0));
}

void TForm::applyBounds()
{
    // The window manager draws the frame around the client area; only the client size is
    // ours to set. The position is placed when the form is shown.
    widget()->resize(clientRect().size());
}

void TForm::captionChanged()
{
    widget()->setWindowTitle(caption());
}

void TForm::nameChanged()
{
    widget()->setObjectName(name());
}

void TForm::readLayout(const forms::FormTable& table)
{
    forms::LayoutReader reader(*this, table);
    reader.readResource(table.layoutResource());
}

void TForm::Show()
{
    QWidget* window = widget();
    if (!window->isVisible()) {
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        QPoint pos(left(), top());
        if (screen && (m_position == poScreenCenter || m_position == poDesktopCenter)) {
            const QRect area = m_position == poScreenCenter ? screen->availableGeometry()
                                                            : screen->virtualGeometry();
            // Centre what the user sees: the client area with whatever frame the window
            // system has given it so far (none before the first show, or without a window
            // manager), not the nominal outer size the layout was drawn with.
            pos = centredIn(area, window->frameGeometry().size());
        }
        if (m_position != poDefault && m_position != poDefaultPosOnly)
            window->move(pos);
    }
    window->show();
    // Showing may have given the window a frame that it did not have before: centre again
    // with the frame included.
    if (QScreen* screen = window->screen(); screen && m_position == poScreenCenter) {
        const QPoint centred =
            centredIn(screen->availableGeometry(), window->frameGeometry().size());
        if (window->frameGeometry().topLeft() != centred)
            window->move(centred);
    }
    window->raise();
    window->activateWindow();
}

void TForm::Hide()
{
    widget()->hide();
}

void TForm::Close()
{
    widget()->close();
}

void TForm::windowResized(QSize clientSize)
{
    // The window manager resized the window: keep the outer size in step and realign.
    const QSize current = clientRect().size();
    if (clientSize == current)
        return;
    setBounds(left(), top(), clientSize.width() + FrameWidth, clientSize.height() + FrameHeight);
}

void TForm::windowClosed()
{
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}
