// The real Qt message boxes behind the dialogs interface, answered by a timer the way a
// user would: icon, caption, text and buttons, and Cancel stopping nothing.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "platform_errors.h"
#include "program_fixture.h"
#include "unit1.h"

namespace {

struct TSeenBox {
    QMessageBox::Icon Icon;
    QString Caption;
    QString Text;
    QMessageBox::StandardButtons Buttons;
};

// Answers every message box that opens with `answer`; gives up on a box after a few seconds.
class TBoxAnswerer {
public:
    explicit TBoxAnswerer(QMessageBox::StandardButton answer) : Answer(answer) {
        QObject::connect(&Poll, &QTimer::timeout, [this] { Look(); });
        Poll.start(20);
    }
    QList<TSeenBox> Seen;
    bool GaveUp = false;

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (++Polls > 250) {  // about five seconds without the button working
            GaveUp = true;
            box->reject();
            return;
        }
        Seen << TSeenBox{box->icon(), box->windowTitle(), box->text(), box->standardButtons()};
        QAbstractButton* button = box->button(Answer);
        if (!button) button = box->buttons().value(0);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QMessageBox::StandardButton Answer;
    QTimer Poll;
    int Polls = 0;
};

}  // namespace

class Unit1RealBoxTest : public QObject {
    Q_OBJECT

private slots:
    void WarningBoxesAnsweredWithCancelStopNothing() {
        TProgramFixture program;
        SetDialogs(nullptr);
        Form1->Edit1->SetText(QStringLiteral("abc"));
        Form1->Edit3->SetText(QStringLiteral("150"));
        Form1->Edit6->SetText(QStringLiteral("1"));
        Form1->Edit1->setFocus();
        TBoxAnswerer answerer(QMessageBox::Cancel);
        QTest::keyClick(Form1->Edit1, Qt::Key_Tab);
        SetDialogs(&program.Dialogs);

        QVERIFY(!answerer.GaveUp);
        QCOMPARE(answerer.Seen.size(), 3);
        const QStringList texts = {QStringLiteral("Integer Expected!\n\rLetter Found!\n\r"),
                                   QStringLiteral("Number out of range!\n\r"), QStringLiteral("Number out of range!\n\r")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(answerer.Seen[i].Icon, QMessageBox::Warning);
            QCOMPARE(answerer.Seen[i].Caption, QStringLiteral("Warning"));
            QCOMPARE(answerer.Seen[i].Text, texts[i]);
            QCOMPARE(answerer.Seen[i].Buttons, QMessageBox::Ok | QMessageBox::Cancel);
        }
        QCOMPARE(Form1->Edit6->Text(), QStringLiteral("10"));
    }

    void ErrorBoxHasTheErrorIconAndTheTitle() {
        TProgramFixture program;
        SetDialogs(nullptr);
        TBoxAnswerer answerer(QMessageBox::Ok);
        RunHandler([] { throw std::runtime_error("File not found"); });
        SetDialogs(&program.Dialogs);
        QVERIFY(!answerer.GaveUp);
        QCOMPARE(answerer.Seen.size(), 1);
        QCOMPARE(answerer.Seen[0].Icon, QMessageBox::Critical);
        QCOMPARE(answerer.Seen[0].Caption, QStringLiteral("Halvorne Simulation"));
        QCOMPARE(answerer.Seen[0].Text, QStringLiteral("File not found."));
        QCOMPARE(answerer.Seen[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
};

QTEST_MAIN(Unit1RealBoxTest)
#include "unit1_real_box_test.moc"
