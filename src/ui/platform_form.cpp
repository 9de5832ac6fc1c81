// SPDX-License-Identifier: MIT
#include "platform_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "platform_errors.h"

// The font is read from the owner at each call, so a later change of the form's font counts at
// once.
int TCanvas::TextWidth(const QString& text) const {
    return QFontMetrics(Owner.font()).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString& text) const {
    // The line height of the font: the same for every text, as the grid's row sizing expects.
    (void)text;
    return QFontMetrics(Owner.font()).height();
}

namespace {

// Assistive technology sees each form as a window with its caption, not as a plain pane.
QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
    // Returning null leaves other objects to the factories Qt asks next.
    if (auto* form = dynamic_cast<TForm*>(object)) return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

}  // namespace

TForm::TForm() : QWidget(nullptr, Qt::Window) {
    // The factory serves the whole application, so the static makes the first form install it and
    // later ones skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(FormAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    // The client area gets no layout of its own, so controls in it keep the positions they are
    // given.
    ClientArea = new QWidget(this);
    Layout->addWidget(ClientArea);
}

// `bar` must not be null. The layout keeps the bar above its items, within the widget's height,
// which is why SetClientSize() adds that height.
void TForm::SetMenuBar(QMenuBar* bar) {
    Bar = bar;
    bar->setParent(this);
    Layout->setMenuBar(bar);
}

int TForm::OuterWidth() const { return frameGeometry().width(); }

int TForm::OuterHeight() const { return frameGeometry().height(); }

// Both fields are set before resize(), because resizeEvent() compares the new size with them. With
// a frame of 10 x 40, an outer size of 800 x 600 makes the widget 790 x 560. Before the first
// showing the frame is 0 x 0, and FitFrame() corrects the size later.
void TForm::SetOuterSize(int width, int height) {
    RequestedOuter = QSize(width, height);
    KnownFrame = frameGeometry().size() - geometry().size();
    resize(RequestedOuter - KnownFrame);
}

void TForm::FitFrame() {
    const QSize frame = frameGeometry().size() - geometry().size();
    // Also ends the recursion: the move and resize below can bring further events here, which then
    // find the frame already known.
    if (frame == KnownFrame) return;
    KnownFrame = frame;
    // A maximised or minimised window has the size its state gives it.
    if (WindowState() != TWindowState::wsNormal) return;
    if (RequestedOuter.isValid()) resize(RequestedOuter - KnownFrame);
    // The centring in setVisible() was done without the frame. ShowBeside() leaves FirstShowing
    // false, so its position is kept.
    if (FirstShowing) Centre();
}

// In an area 1000 wide starting at 0, a window 600 wide goes to x = 200; one 1200 wide would go to
// -100 and is held at 0.
QPoint CentredIn(const QRect& area, const QSize& outer) {
    return {std::max(area.x(), area.x() + (area.width() - outer.width()) / 2),
            std::max(area.y(), area.y() + (area.height() - outer.height()) / 2)};
}

QPoint BesideIn(const QRect& area, const QRect& other, const QSize& outer) {
    const int right = other.x() + other.width();
    const int left = other.x() - outer.width();
    const int roomRight = area.x() + area.width() - right;
    const int roomLeft = other.x() - area.x();
    int x = right;
    // With an area from 0 to 1000 and `other` from 500 to 900, a window 300 wide finds 100 on the
    // right and 500 on the left, so it goes to x = 200. One 600 wide fits on neither side, takes
    // the roomier left at -100 and is moved to 0 below.
    if (roomRight < outer.width() && (roomLeft >= outer.width() || roomLeft > roomRight)) x = left;
    // Within the area; the title bar (top left) wins where the window is larger.
    x = std::max(area.x(), std::min(x, area.x() + area.width() - outer.width()));
    const int y = std::max(area.y(), std::min(other.y(), area.y() + area.height() - outer.height()));
    return {x, y};
}

QRect TForm::AvailableArea() const {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // An empty QRect is not valid, so without a screen the callers leave the window where it is.
    return shown ? shown->availableGeometry() : QRect();
}

void TForm::Centre() {
    // move() places the frame's corner.
    if (const QRect area = AvailableArea(); area.isValid()) move(CentredIn(area, frameGeometry().size()));
}

void TForm::ShowBeside(const QWidget& other) {
    ShownBefore = true;  // placed here, not centred
    if (const QRect area = AvailableArea(); area.isValid())
        move(BesideIn(area, other.frameGeometry(), frameGeometry().size()));
    show();
}

bool TForm::event(QEvent* event) {
    // The base class handles the event first, so FitFrame() sees its effect.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::WindowStateChange:
            FitFrame();
            break;
        case QEvent::Hide:
            FirstShowing = false;
            break;
        default:
            break;
    }
    return handled;
}

void TForm::SetClientSize(int width, int height) {
    // The size hint is used because the bar may not have been laid out yet.
    const int barHeight = Bar ? Bar->sizeHint().height() : 0;
    resize(width, height + barHeight);
}

TWindowState TForm::WindowState() const {
    const Qt::WindowStates state = windowState();
    // A window can be minimised and maximised at once; it counts as minimised then.
    if (state & Qt::WindowMinimized) return TWindowState::wsMinimized;
    if (state & Qt::WindowMaximized) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
    const Qt::WindowStates current = windowState();
    switch (state) {
        case TWindowState::wsMinimized:
            // A maximised window minimised comes back maximised.
            setWindowState(current | Qt::WindowMinimized);
            break;
        case TWindowState::wsMaximized:
            // The minimised flag has to go too, or the window would stay minimised.
            setWindowState((current & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
        case TWindowState::wsNormal:
            setWindowState(current & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            break;
    }
}

// show() and hide() both come through here. Only the first showing is centred.
void TForm::setVisible(bool visible) {
    const bool first = visible && !ShownBefore && !isVisible();
    if (first) {
        ShownBefore = true;
        // Set before the base class shows the window, since the Show event leads to FitFrame(),
        // which reads it.
        FirstShowing = true;
        Centre();
    }
    QWidget::setVisible(visible);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resized otherwise (by the user, or maximised): the size asked for no longer holds.
    if (RequestedOuter.isValid() && event->size() != RequestedOuter - KnownFrame) RequestedOuter = QSize();
    // RunHandler shows an exception from the handler instead of letting it pass through Qt's event
    // code.
    if (OnResize) RunHandler(OnResize);
}

void TForm::closeEvent(QCloseEvent* event) {
    // Ignored before the handler runs, so the window also stays open when OnClose is empty or
    // fails.
    event->ignore();
    if (OnClose) RunHandler(OnClose);
}
