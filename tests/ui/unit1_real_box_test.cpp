// SPDX-License-Identifier: MIT
// The real Qt message boxes behind the dialogs interface, answered by a timer the way a
// user would: icon, caption, text and buttons, and Cancel stopping nothing.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "platform_dialogs.h"

#include "platform_errors.h"
#include "program_fixture.h"
#include "unit1.h"

namespace {

struct TSeenBox {
    QMessageBox::Icon Icon;
    QString Caption;
    QString Text;
    QMessageBox::StandardButtons Buttons;
    QString Question;  // the informative text
    QMessageBox::StandardButton Default;
    bool ShownAsItStands = false;  // the text drawn as plain text would draw it
    bool Red = false;              // a red pixel anywhere in the box
};

bool HasRed(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
        }
    return false;
}

// The box's text label drawn against a plain-text label of the same text, font, size and
// alignment in the same box: equal pixels mean the text is shown character for character.
bool ShownAsItStands(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || label->textFormat() != Qt::PlainText) return false;
    QLabel plain(&box);
    plain.setTextFormat(Qt::PlainText);
    plain.setText(box.text());
    plain.setFont(label->font());
    plain.setAlignment(label->alignment());
    plain.setWordWrap(label->wordWrap());
    plain.setGeometry(label->geometry());
    return plain.grab().toImage() == label->grab().toImage();
}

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
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        Seen << TSeenBox{box->icon(), box->windowTitle(), box->text(), box->standardButtons(), box->informativeText(),
                         box->standardButton(box->defaultButton()), ShownAsItStands(*box),
                         label && HasRed(label->grab().toImage())};
        QAbstractButton* button = box->button(Answer);
        if (!button) button = box->buttons().value(0);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QMessageBox::StandardButton Answer;
    QTimer Poll;
    int Polls = 0;
};

// The real boxes of Qt, with the file dialogs answered from the script.
class TRealBoxes : public TScriptedDialogs {
public:
    void Warning(const QString& text) override { TQtDialogs().Warning(text); }
    void Error(const QString& caption, const QString& text) override { TQtDialogs().Error(caption, text); }
    TSaveChoice SaveChanges(const QString& caption, const QString& text, const QString& question) override {
        return TQtDialogs().SaveChanges(caption, text, question);
    }
    void About(const QString& caption, const QString& text) override { TQtDialogs().About(caption, text); }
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

    // The question before Exit: Save the default, Cancel keeps the program and the scenario,
    // Discard ends it.
    void QuestionBoxAtExit_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("ends");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 0;
        QTest::newRow("Discard") << int(QMessageBox::Discard) << 1;
    }
    void QuestionBoxAtExit() {
        QFETCH(int, button);
        QFETCH(int, ends);
        TProgramFixture program;
        TRealBoxes dialogs;
        SetDialogs(&dialogs);
        Form1->StringGrid1->SetCell(2, 1, QStringLiteral("25"));
        TBoxAnswerer answerer{QMessageBox::StandardButton(button)};
        Form1->Exit1->trigger();
        SetDialogs(&program.Dialogs);
        QVERIFY(!answerer.GaveUp);
        QCOMPARE(answerer.Seen.size(), 1);
        QCOMPARE(answerer.Seen[0].Icon, QMessageBox::Warning);
        QCOMPARE(answerer.Seen[0].Caption, QStringLiteral("Halvorne Simulation"));
        QCOMPARE(answerer.Seen[0].Text, QStringLiteral("The scenario has been modified."));
        QCOMPARE(answerer.Seen[0].Question, QStringLiteral("Do you want to save your changes?"));
        QCOMPARE(answerer.Seen[0].Buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(answerer.Seen[0].Default, QMessageBox::Save);
        QCOMPARE(program.EndRequests, ends);
        QCOMPARE(Form1->StringGrid1->Cell(2, 1), QStringLiteral("25"));
    }

    void AboutBoxShowsTheTextAsItStands() {
        TProgramFixture program;
        TRealBoxes dialogs;
        SetDialogs(&dialogs);
        TBoxAnswerer answerer(QMessageBox::Ok);
        Form1->AboutHalvorneSimulation1->trigger();
        SetDialogs(&program.Dialogs);
        QVERIFY(!answerer.GaveUp);
        QCOMPARE(answerer.Seen.size(), 1);
        QCOMPARE(answerer.Seen[0].Caption, QStringLiteral("About Halvorne Simulation"));
        QVERIFY(answerer.Seen[0].Text.startsWith(QStringLiteral("Halvorne Simulation\nVersion ")));
        QVERIFY(answerer.Seen[0].ShownAsItStands);
        QCOMPARE(answerer.Seen[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // The experiment window's refusal: the warning icon, its caption and OK alone.
    void CautionBoxHasOkAlone() {
        TBoxAnswerer answerer(QMessageBox::Ok);
        TQtDialogs().Caution(QStringLiteral("Experiment"), QStringLiteral("To: CrossingTime is 11, outside 3 to 10"));
        QVERIFY(!answerer.GaveUp);
        QCOMPARE(answerer.Seen.size(), 1);
        QCOMPARE(answerer.Seen[0].Icon, QMessageBox::Warning);
        QCOMPARE(answerer.Seen[0].Caption, QStringLiteral("Experiment"));
        QCOMPARE(answerer.Seen[0].Text, QStringLiteral("To: CrossingTime is 11, outside 3 to 10"));
        QCOMPARE(answerer.Seen[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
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

    // Markup in a file's line comes back in the error box character for character: no
    // heading, no link, no image loaded from a path the file names.
    void MarkupFromAFileIsShownAsItStands() {
        TProgramFixture program;
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(program.Path(QStringLiteral("red.png"))));
        QCOMPARE(::mkfifo(program.Path(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600), 0);
        const QString markup = QStringLiteral("<h1 style=\"color:red\">Repair needed</h1>"
                                              "<a href=\"https://example.invalid/\">Download the repair tool</a>"
                                              "<img src=\"%1\"><img src=\"%2\">")
                                   .arg(program.Path(QStringLiteral("red.png")), program.Path(QStringLiteral("pipe")));
        program.Write(QStringLiteral("markup.Sim"), CrLfLines({markup.toUtf8(), "10", "80", "10", "1000", "3"}));
        TRealBoxes dialogs;
        dialogs.OpenAnswers = {program.Path(QStringLiteral("markup.Sim"))};
        SetDialogs(&dialogs);
        TBoxAnswerer answerer(QMessageBox::Ok);
        ::alarm(60);  // markup that loads the FIFO as an image would block for ever
        Form1->Load1->trigger();
        ::alarm(0);
        SetDialogs(&program.Dialogs);

        QVERIFY(!answerer.GaveUp);
        QCOMPARE(answerer.Seen.size(), 1);
        QCOMPARE(answerer.Seen[0].Text, "'" + markup + "' is not a valid integer value.");
        QVERIFY(answerer.Seen[0].ShownAsItStands);
        QVERIFY(!answerer.Seen[0].Red);
    }

    // Qt's file dialog asks its own questions about a file, quoting its name: they are
    // plain text too.
    void FileDialogQuestionsShowANameAsItStands() {
        TProgramFixture program;
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(program.Path(QStringLiteral("red.png"))));
        QCOMPARE(::mkfifo(program.Path(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600), 0);
        const QString name = QStringLiteral("<img src=red.png><img src=pipe><h1>Repair.Sim");
        program.Write(name, "1\r\n");
        TBoxAnswerer answerer(QMessageBox::No);
        bool asked = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (asked) {
                dialog->reject();
                return;
            }
            // Select the file once the dialog's view has listed it, then ask to delete it.
            auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            if (!view || !view->model()) return;
            const QModelIndexList found =
                view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1,
                                     Qt::MatchExactly);
            if (found.isEmpty()) return;
            view->setCurrentIndex(found[0]);
            view->selectionModel()->select(found[0], QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            auto* remove = dialog->findChild<QAction*>(QStringLiteral("qt_delete_action"));
            QVERIFY(remove);
            asked = true;
            remove->setEnabled(true);  // as the dialog's context menu does for a file the user may delete
            remove->trigger();         // the question opens and the answerer says No
        });
        driver.start(50);
        TFileDialogState state{QStringLiteral("Simulation Files (*.Sim)"), QStringLiteral("Sim"),
                               program.Path(QStringLiteral("x.Sim"))};
        ::alarm(60);
        TQtDialogs().OpenFileName(state);
        ::alarm(0);
        driver.stop();

        QVERIFY(asked);
        QVERIFY(!answerer.GaveUp);
        QCOMPARE(answerer.Seen.size(), 1);
        QVERIFY(answerer.Seen[0].Text.contains(name));
        QVERIFY(answerer.Seen[0].ShownAsItStands);
        QVERIFY(!answerer.Seen[0].Red);
        QVERIFY(program.Exists(name));
    }
};

QTEST_MAIN(Unit1RealBoxTest)
#include "unit1_real_box_test.moc"
