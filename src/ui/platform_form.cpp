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
    ScreenTimer.setSingleShot(true);
    ScreenTimer.setInterval(0);
    connect(&ScreenTimer, &QTimer::timeout, this, [this] { KeepOnScreen(); });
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
    // Shown but not framed yet: the frame assumed stands until the manager's comes. A window
    // framed keeps its frame while shown: none seen for a moment (as while it is being moved) is
    // no change.
    if (frame.isNull() && (FrameAssumed || (isVisible() && !KnownFrame.isNull()))) return;
    FrameAssumed = false;
    if (frame == KnownFrame) return;
    KnownFrame = frame;
    // A maximised or minimised window has the size its state gives it.
    if (WindowState() != TWindowState::wsNormal) return;
    if (RequestedOuter.isValid()) resize(RequestedOuter - KnownFrame);
    if (OnFrame) RunHandler(OnFrame);
    if (FirstShowing) Centre();
    // Centred once with its frame; moved afterwards, it stays where it was put.
    if (!frame.isNull()) FirstShowing = false;
}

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
    return shown ? shown->availableGeometry() : QRect();
}

void TForm::Centre() {
    // move() places the frame's corner.
    if (const QRect area = AvailableArea(); area.isValid()) move(CentredIn(area, frameGeometry().size()));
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
            other.move(place.Other);
        }
        RequestedOuter = place.Placed.size();
        resize(RequestedOuter - KnownFrame);
        move(place.Placed.topLeft());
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
    if (const QRect kept = KeptIn(area, frame); kept.topLeft() != frame.topLeft()) move(kept.topLeft());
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
