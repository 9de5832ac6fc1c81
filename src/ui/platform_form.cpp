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

#include <xcb/xcb.h>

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
    ScreenTimer.setSingleShot(true);
    ScreenTimer.setInterval(0);
    connect(&ScreenTimer, &QTimer::timeout, this, [this] { KeepOnScreen(); });
    SettleTimer.setSingleShot(true);
    SettleTimer.setInterval(0);
    connect(&SettleTimer, &QTimer::timeout, this, [this] { Settle(); });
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

void TForm::SetOuterSize(int width, int height) {
    RequestedOuter = QSize(width, height);
    KnownFrame = frameGeometry().size() - geometry().size();
    ResizeOwn(RequestedOuter - KnownFrame);
}

void TForm::ResizeOwn(const QSize& size) {
    AskedAgain = false;
    RememberOwn(size);
    resize(size);
}

void TForm::RememberOwn(const QSize& size) {
    // A few are enough: the manager answers in order, a busy one a few sizes behind.
    constexpr size_t kept = 8;
    if (OwnSizes.size() == kept) OwnSizes.erase(OwnSizes.begin());
    OwnSizes.push_back(size);
}

void TForm::Settle() {
    FitFrame();
    // A manager that takes the window in late may frame it at the size it was mapped with and
    // drop what was asked meanwhile. Once only: a manager that holds it to that size wins.
    if (!RequestedOuter.isValid() || !isVisible() || WindowState() != TWindowState::wsNormal || AskedAgain) return;
    if (const QSize asked = RequestedOuter - KnownFrame; size() != asked) {
        RememberOwn(asked);
        AskedAgain = true;
        // In one request: Qt sends the place it has with a size, and that may be the manager's late one.
        const QMargins frame = FrameMargins();
        if (RequestedPlace)
            setGeometry(QRect(*RequestedPlace + QPoint(frame.left(), frame.top()), asked));
        else
            resize(asked);
    }
}

void TForm::MoveOwn(const QPoint& place) {
    RequestedPlace = place;
    move(place);
}

void TForm::FitFrame() {
    const QSize frame = frameGeometry().size() - geometry().size();
    // Shown but not framed yet: the frame assumed stands until the manager's comes. A window
    // framed keeps its frame while shown: none seen for a moment (as while it is being moved) is
    // no change.
    if (frame.isNull() && (FrameAssumed || (isVisible() && !KnownFrame.isNull()))) return;
    FrameAssumed = false;
    if (frame == KnownFrame) return;
    KnownFrame = frame;
    // A maximised or minimised window has the size its state gives it.
    if (WindowState() != TWindowState::wsNormal) return;
    if (RequestedOuter.isValid()) ResizeOwn(RequestedOuter - KnownFrame);
    if (OnFrame) RunHandler(OnFrame);
    if (FirstShowing) Centre();
    // Centred once with its frame; moved afterwards, it stays where it was put.
    if (!frame.isNull()) FirstShowing = false;
}

// In an area 1000 wide starting at 0, a window 600 wide goes to x = 200; one 1200 wide would go to
// -100 and is held at 0.
QPoint CentredIn(const QRect& area, const QSize& outer) {
    return {std::max(area.x(), area.x() + (area.width() - outer.width()) / 2),
            std::max(area.y(), area.y() + (area.height() - outer.height()) / 2)};
}

QRect KeptIn(const QRect& area, const QRect& outer) {
    const int x = std::max(area.x(), std::min(outer.x(), area.x() + area.width() - outer.width()));
    const int y = std::max(area.y(), std::min(outer.y(), area.y() + area.height() - outer.height()));
    return {QPoint(x, y), outer.size()};
}

TSideBySide PlaceBeside(const QRect& area, const QRect& other, const QRect& keepClear, const QSize& wanted,
                        const QSize& least) {
    const int height = std::min(wanted.height(), area.height());
    const int areaEnd = area.x() + area.width();
    const int otherEnd = other.x() + other.width();
    const auto placed = [&](QPoint otherAt, int x, int width) {
        return TSideBySide{KeptIn(area, QRect(x, otherAt.y(), width, height)), otherAt};
    };
    const int roomRight = areaEnd - otherEnd;
    const int roomLeft = other.x() - area.x();
    const QPoint stays = other.topLeft();
    if (roomRight >= wanted.width()) return placed(stays, otherEnd, wanted.width());
    if (roomLeft >= wanted.width()) return placed(stays, other.x() - wanted.width(), wanted.width());
    const bool right = roomRight >= roomLeft;
    if (const int room = std::max(roomRight, roomLeft); room >= least.width())
        return placed(stays, right ? otherEnd : other.x() - room, room);
    // The other moves over, as little as gives the room wanted (or all there is).
    if (const int room = area.width() - other.width(); room >= least.width()) {
        const int width = std::min(wanted.width(), room);
        if (right) {
            const int x = areaEnd - width - other.width();
            return placed({x, other.y()}, x + other.width(), width);
        }
        return placed({area.x() + width, other.y()}, area.x(), width);
    }
    // No room for both: the other at the left edge, this at the right over the other's right part,
    // clear of what must stay clear unless the least this can be does not fit beside that.
    const QPoint at(area.x(), other.y());
    const int clear = at.x() + keepClear.x() + keepClear.width();
    const int width = std::min({std::max(least.width(), areaEnd - clear), wanted.width(), area.width()});
    return placed(at, areaEnd - width, width);
}

QRect TForm::AvailableArea() const {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // An empty QRect is not valid, so without a screen the callers leave the window where it is.
    return shown ? shown->availableGeometry() : QRect();
}

void TForm::Centre() {
    // move() places the frame's corner.
    if (const QRect area = AvailableArea(); area.isValid()) MoveOwn(CentredIn(area, frameGeometry().size()));
}

void TForm::ShowBeside(TForm& other, const QRect& keepClear, const QSize& wanted, const QSize& least) {
    ShownBefore = true;  // placed here, not centred
    // A window not framed yet gets the other's frame: the manager frames both alike.
    if (!isVisible() && FrameMargins().isNull()) {
        const QMargins frame = other.FrameMargins();
        KnownFrame = QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        FrameAssumed = !KnownFrame.isNull();
    }
    if (const QRect area = AvailableArea(); area.isValid()) {
        const TSideBySide place =
            PlaceBeside(area, other.frameGeometry(), keepClear, wanted + KnownFrame, least + KnownFrame);
        if (place.Other != other.frameGeometry().topLeft()) {
            other.FirstShowing = false;  // put here, no longer centred
            other.MoveOwn(place.Other);
        }
        RequestedOuter = place.Placed.size();
        ResizeOwn(RequestedOuter - KnownFrame);
        MoveOwn(place.Placed.topLeft());
    }
    show();
}

QMargins TForm::FrameMargins() const {
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

void TForm::FitOuterSize(const QSize& needed) {
    if (WindowState() != TWindowState::wsNormal) return;
    const QSize now = RequestedOuter.isValid() ? RequestedOuter : frameGeometry().size();
    // A size the user chose is theirs wherever it holds the controls.
    const QSize outer = RequestedOuter.isValid() ? needed : needed.expandedTo(now);
    if (outer != now) SetOuterSize(outer.width(), outer.height());
    if (!isVisible()) return;
    // Grown at its first showing: centred as it now is.
    if (FirstShowing) Centre();
    KeepOnScreen();
}

void TForm::KeepOnScreen() {
    const QRect area = AvailableArea();
    if (!area.isValid()) return;
    const QRect frame = frameGeometry();
    if (const QRect kept = KeptIn(area, frame); kept.topLeft() != frame.topLeft()) MoveOwn(kept.topLeft());
}

bool TForm::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // On X11 the manager frames a window by reparenting it and setting _NET_FRAME_EXTENTS, often
    // without moving or resizing it, and Qt sends the widget no event for that: look again once
    // Qt has taken such an event in.
    if (eventType == "xcb_generic_event_t") {
        switch (static_cast<const xcb_generic_event_t*>(message)->response_type & ~0x80) {
            case XCB_PROPERTY_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_MAP_NOTIFY:
                SettleTimer.start();
                break;
            default:
                break;
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Move:
            // Moved by the user: framed, at the size asked for, elsewhere than put (the manager's late
            // answers come at an earlier size, or at the place asked for).
            if (RequestedPlace && isVisible() && !FrameMargins().isNull() && RequestedOuter.isValid() &&
                size() == RequestedOuter - KnownFrame && frameGeometry().topLeft() != *RequestedPlace)
                RequestedPlace.reset();
            FitFrame();
            break;
        case QEvent::Show:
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

void TForm::setVisible(bool visible) {
    const bool first = visible && !ShownBefore && !isVisible();
    if (first) {
        ShownBefore = true;
        FirstShowing = true;
        Centre();
    }
    // The manager frames the window at the size it is mapped with, maybe after it was resized again.
    if (visible && !isVisible()) RememberOwn(size());
    QWidget::setVisible(visible);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resized otherwise (by the user, or maximised): the size asked for no longer holds. A size the
    // form gave itself is the manager catching up, however late it comes. (The size the widget has:
    // a resize the platform reports may carry another.)
    if (RequestedOuter.isValid() && size() != RequestedOuter - KnownFrame) {
        if (std::find(OwnSizes.begin(), OwnSizes.end(), size()) == OwnSizes.end()) {
            RequestedOuter = QSize();
            OwnSizes.clear();
            RequestedPlace.reset();
        } else {
            SettleTimer.start();  // the later size may still come; if not, it is asked again
        }
    }
    if (OnResize) RunHandler(OnResize);
}

void TForm::closeEvent(QCloseEvent* event) {
    // Ignored before the handler runs, so the window also stays open when OnClose is empty or
    // fails.
    event->ignore();
    if (OnClose) RunHandler(OnClose);
}
