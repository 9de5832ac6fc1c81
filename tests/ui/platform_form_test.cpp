// SPDX-License-Identifier: MIT
// A window and the window manager's answers: a busy manager reports the size a window was
// shown at after a later one the program asked for; that is no resize by the user, and the
// window goes back to the size and place the program gave it.

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include "platform_form.h"

class PlatformFormTest : public QObject {
    Q_OBJECT

private slots:
    void managersLateAnswers_data() {
        QTest::addColumn<QSize>("reported");  // the widget size the platform reports
        QTest::addColumn<bool>("own");        // one the window had
        QTest::newRow("the size it was shown at, answered late") << QSize(400, 300) << true;
        QTest::newRow("larger, by the user") << QSize(640, 480) << false;
        QTest::newRow("smaller, by the user") << QSize(300, 200) << false;
    }
    void managersLateAnswers() {
        QFETCH(QSize, reported);
        QFETCH(bool, own);
        TForm form;
        form.SetOuterSize(400, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetOuterSize(500, 400);
        const QPoint put = form.pos();  // the frame's corner
        const QPoint elsewhere = form.geometry().topLeft() + QPoint(30, 20);
        QList<QSize> seen;
        form.OnResize = [&] { seen << form.size(); };
        form.windowHandle()->setGeometry(QRect(elsewhere, reported));
        QTRY_VERIFY(seen.contains(reported));
        // Whatever the events still waiting do.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QSize needed(450, 350);
        if (own) {
            QCOMPARE(form.frameGeometry().size(), QSize(500, 400));
            QCOMPARE(form.pos(), put);
            // Still the program's size: it follows what the controls need.
            form.FitOuterSize(needed);
            QCOMPARE(form.frameGeometry().size(), needed);
        } else {
            QCOMPARE(form.size(), reported);
            QCOMPARE(form.geometry().topLeft(), elsewhere);
            // The user's: only grown where too small.
            const QSize outer = form.frameGeometry().size();
            form.FitOuterSize(needed);
            QCOMPARE(form.frameGeometry().size(), outer.expandedTo(needed));
        }
    }
};

QTEST_MAIN(PlatformFormTest)
#include "platform_form_test.moc"
