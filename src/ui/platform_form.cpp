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

#include "platform_errors.h"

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
    if (auto* form = dynamic_cast<TForm*>(object)) return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

}  // namespace

TForm::TForm() : QWidget(nullptr, Qt::Window) {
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
    ClientArea = new QWidget(this);
    Layout->addWidget(ClientArea);
}

void TForm::SetMenuBar(QMenuBar* bar) {
    Bar = bar;
    bar->setParent(this);
    Layout->setMenuBar(bar);
}

int TForm::OuterWidth() const { return frameGeometry().width(); }

int TForm::OuterHeight() const { return frameGeometry().height(); }

void TForm::SetOuterSize(int width, int height) {
    RequestedOuter = QSize(width, height);
    KnownFrame = frameGeometry().size() - geometry().size();
    resize(RequestedOuter - KnownFrame);
}

void TForm::FitFrame() {
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame == KnownFrame) return;
    KnownFrame = frame;
    // A maximised or minimised window has the size its state gives it.
    if (WindowState() != TWindowState::wsNormal) return;
    if (RequestedOuter.isValid()) resize(RequestedOuter - KnownFrame);
    if (FirstShowing) Centre();
}

void TForm::Centre() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize outer = frameGeometry().size();
        // move() places the frame's corner.
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
}

bool TForm::event(QEvent* event) {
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
    const int barHeight = Bar ? Bar->sizeHint().height() : 0;
    resize(width, height + barHeight);
}

TWindowState TForm::WindowState() const {
    const Qt::WindowStates state = windowState();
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
            setWindowState((current & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
        case TWindowState::wsNormal:
            setWindowState(current & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            break;
    }
}

void TForm::setVisible(bool visible) {
    const bool first = visible && !ShownBefore && !isVisible();
    if (first) {
        ShownBefore = true;
        FirstShowing = true;
        Centre();
    }
    QWidget::setVisible(visible);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resized otherwise (by the user, or maximised): the size asked for no longer holds.
    if (RequestedOuter.isValid() && event->size() != RequestedOuter - KnownFrame) RequestedOuter = QSize();
    if (OnResize) RunHandler(OnResize);
}

void TForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (OnClose) RunHandler(OnClose);
}
