// The question boxes of the running program answered by a clerk's keys
// through the X server, under a window manager that activates each box as
// it opens: a button's letter answers with that button, Esc with 取消
// where the box has one. Runs under Xvfb with openbox (scripts/test); skips
// without an X server.
#include "Clerk.h"
#include "Dialogs.h"
#include "QtOperatorUi.h"
#include "XKeys.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

class TestX11Questions : public QObject
{
    Q_OBJECT

    // The window the clerk works in, which asks.
    QWidget window;
    QtOperatorUi real;
    IOperatorUi* before = nullptr;

private slots:
    void initTestCase()
    {
        XKEYS_READY();
        window.setGeometry(300, 200, 900, 600);
        window.show();
        QVERIFY(XKeys::WaitForKeyboard(&window));
        before = SetOperatorUi(&real);
    }

    void cleanupTestCase() { SetOperatorUi(before); }

    void lettersAnswer_data()
    {
        QTest::addColumn<QString>("box"); // the system's box (MsgBox) or the program's own
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("answer");
        const QString system = QStringLiteral("system"), own = QStringLiteral("own");
        const int yesNo = int(MsgButtons::YesNo), yesNoCancel = int(MsgButtons::YesNoCancel),
                  okCancel = int(MsgButtons::OkCancel),
                  abortRetryIgnore = int(MsgButtons::AbortRetryIgnore);
        const int ownYesNo = int(DlgButtons::YesNoDefaultNo),
                  ownYesNoCancel = int(DlgButtons::YesNoCancel),
                  ownOkCancel = int(DlgButtons::OkCancel);
        const QList<int> y{Qt::Key_Y}, n{Qt::Key_N}, esc{Qt::Key_Escape};
        // A letter no button carries leaves the box open for the next key.
        const QList<int> yThenEsc{Qt::Key_Y, Qt::Key_Escape};

        QTest::newRow("是/否: Y") << system << yesNo << y << 1;
        QTest::newRow("是/否: N") << system << yesNo << n << 0;
        QTest::newRow("是/否: Esc is 否") << system << yesNo << esc << 0;
        QTest::newRow("是/否/取消: Y") << system << yesNoCancel << y << 1;
        QTest::newRow("是/否/取消: N") << system << yesNoCancel << n << 2;
        QTest::newRow("是/否/取消: Esc") << system << yesNoCancel << esc << 0;
        QTest::newRow("确定/取消: Esc") << system << okCancel << esc << 0;
        QTest::newRow("确定/取消: Y is nothing") << system << okCancel << yThenEsc << 0;
        QTest::newRow("中止/重试/忽略: A")
            << system << abortRetryIgnore << QList<int>{Qt::Key_A} << 1;
        QTest::newRow("中止/重试/忽略: R")
            << system << abortRetryIgnore << QList<int>{Qt::Key_R} << 2;
        QTest::newRow("中止/重试/忽略: I")
            << system << abortRetryIgnore << QList<int>{Qt::Key_I} << 0;

        QTest::newRow("own 是/否: Y") << own << ownYesNo << y << 1;
        QTest::newRow("own 是/否: N") << own << ownYesNo << n << 0;
        QTest::newRow("own 是/否: Esc is 否") << own << ownYesNo << esc << 0;
        QTest::newRow("own 是/否/取消: Y") << own << ownYesNoCancel << y << 1;
        QTest::newRow("own 是/否/取消: N") << own << ownYesNoCancel << n << 2;
        QTest::newRow("own 是/否/取消: C") << own << ownYesNoCancel << QList<int>{Qt::Key_C} << 0;
        QTest::newRow("own 是/否/取消: Esc") << own << ownYesNoCancel << esc << 0;
        QTest::newRow("own 确定/取消: A") << own << ownOkCancel << QList<int>{Qt::Key_A} << 1;
        QTest::newRow("own 确定/取消: C") << own << ownOkCancel << QList<int>{Qt::Key_C} << 0;
        QTest::newRow("own 确定/取消: Esc") << own << ownOkCancel << esc << 0;
        QTest::newRow("own 确定/取消: Y is nothing") << own << ownOkCancel << yThenEsc << 0;
    }

    // The box opens over the window that asks and takes the keyboard; the
    // keys are pressed there one after the other, and the answer is what
    // the asking code gets.
    void lettersAnswer()
    {
        QFETCH(QString, box);
        QFETCH(int, buttons);
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        // The window manager gives the keyboard back to the window as a box
        // closes; a request to activate it anyway could come after the next
        // box has opened and take the keyboard from that.
        if (!XKeys::WaitForKeyboard(&window, 1000))
            window.activateWindow();
        QVERIFY(XKeys::WaitForKeyboard(&window));
        bool leftOpen = false;
        // The keys once the window manager has given the box the keyboard.
        const Clerk::WhenBoxActive press([&](QWidget* shown) {
            QPointer<QWidget> question = shown;
            for (int key : keys)
                XKeys::Tap(Qt::Key(key));
            // A box no key closed is closed here, so that the case ends.
            if (!QTest::qWaitFor([question] { return !question || !question->isVisible(); })) {
                leftOpen = true;
                question->close();
            }
        });
        const QString text = QStringLiteral("数据已修改，是否保存数据？");
        const int got =
            box == QLatin1String("own")
                ? ShowMsgDlg(DlgIcon::Question, DlgButtons(buttons), text)
                : MsgBox(MsgButtons(buttons), MsgIcon::Question, text, QStringLiteral("提示"));
        QVERIFY2(press.Answered(), "no question box took the keyboard");
        QVERIFY2(!leftOpen, "the keys left the box open");
        QCOMPARE(got, answer);
    }
};

XKEYS_TEST_MAIN(TestX11Questions)
#include "tst_x11questions.moc"
