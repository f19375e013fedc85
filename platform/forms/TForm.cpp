/*
 * Ties a top-level window to a control whose stored bounds are outer ones. Width and Height
 * include a nominal frame, FrameWidth and FrameHeight, while the Qt window is sized by the client
 * area alone, so applyBounds takes the frame off and windowResized adds it back. readLayout fills
 * the form from its layout resource, Show places and shows the window, and closing or destroying
 * the main form ends the application.
 */
#include <forms/TForm.h>

#include <forms/FormTable.h>
#include <forms/Properties.h>
#include <forms/TApplication.h>
#include <layout/LayoutReader.h>
#include <widgets/FormWindow.h>
#include <widgets/WindowCentring.h>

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

} // namespace

TForm::TForm(forms::Component* owner) : Control(owner, new forms::FormWindow(this))
{
    // A new form stays hidden until it is shown. The bounds below give it a client area of 320 by
    // 240.
    Control::SetVisible(false);
    setBounds(0, 0, 320 + FrameWidth, 240 + FrameHeight);
}

TForm::~TForm()
{
    // The application must forget the form, and it terminates if this was the main one.
    if (Application)
        Application->formDestroyed(this);
}

const forms::ClassInfo& TForm::classInfo()
{
    static const forms::ClassInfo info(
        QStringLiteral("TForm"), &Control::classInfo(), forms::ClassInfo::factory<TForm>(),
        {
            forms::intProperty(QStringLiteral("ClientWidth"), &TForm::SetClientWidth),
            forms::intProperty(QStringLiteral("ClientHeight"), &TForm::SetClientHeight),
            forms::enumProperty(QStringLiteral("Position"), &TForm::SetPosition, positionNames()),
            forms::intProperty(QStringLiteral("PixelsPerInch"), &TForm::SetPixelsPerInch),
            forms::intProperty(QStringLiteral("TextHeight"), &TForm::SetTextHeight),
            forms::boolProperty(QStringLiteral("OldCreateOrder"), &TForm::SetOldCreateOrder),
            forms::eventProperty(QStringLiteral("OnCreate"), &TForm::OnCreate),
        });
    return info;
}

QRect TForm::clientRect() const
{
    // A form narrower or lower than its frame gets a client size of zero, not a negative one.
    return QRect(0, 0, std::max(Width() - FrameWidth, 0), std::max(Height() - FrameHeight, 0));
}

void TForm::applyBounds()
{
    // The window manager draws the frame around the client area; only the client size is
    // ours to set. The position is placed when the form is shown.
    widget()->resize(clientRect().size());
}

void TForm::captionChanged()
{
    widget()->setWindowTitle(Caption());
}

void TForm::nameChanged()
{
    widget()->setObjectName(Name());
}

void TForm::readLayout(const forms::FormTable& table)
{
    forms::LayoutReader reader(*this, table);
    reader.readResource(table.layoutResource());
}

// Placement happens only while the window is hidden, so calling this on a visible form does not
// move it. With poDefault and poDefaultPosOnly no position is set and the window system chooses
// one.
void TForm::Show()
{
    QWidget* window = widget();
    if (!window->isVisible()) {
        // Centred by the frame the window is given, not by the nominal outer size the
        // layout was drawn with.
        if (m_position == poScreenCenter)
            forms::WindowCentring::centre(window, forms::WindowCentring::Area::Screen);
        else if (m_position == poDesktopCenter)
            forms::WindowCentring::centre(window, forms::WindowCentring::Area::Desktop);
        else if (m_position != poDefault && m_position != poDefaultPosOnly)
            window->move(Left(), Top());
    }
    window->show();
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
    // Ends the round trip: setBounds resizes the window through applyBounds, and the resize that
    // follows reports the size already stored.
    if (clientSize == current)
        return;
    setBounds(Left(), Top(), clientSize.width() + FrameWidth, clientSize.height() + FrameHeight);
}

void TForm::windowClosed()
{
    // Closing any other form leaves the event loop running.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}
