#include "Dialogs.h"
#include "Oth_ShowMsg.h"
#include "QtOperatorUi.h"
#include "ScriptedUi.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void questionButtons_data();
    void questionButtons();
    void closeBoxAnswersZero();
    void secondTextOnlyWhenGiven();
    void waitWindowAnimation();
    void runActionBoundary();
    void dataShownAsPlainText();
    void questionWithNoAsDefault();
};

// Clicks the button with the caption once the dialog runs its own loop.
static int runAndClick(TOth_showmsgfrm& dlg, const QString& caption)
{
    QTimer::singleShot(0, &dlg, [&] {
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == caption)
                b->click();
        if (dlg.isVisible())
            dlg.reject();
    });
    dlg.exec();
    return dlg.answer();
}

void TestDialogs::questionButtons_data()
{
    QTest::addColumn<int>("buttonKind");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("answer");
    const QStringList ok{"确定(&A)"}, okCancel{"确定(&A)", "取消(&C)"},
        yesNoCancel{"是(&A)", "否(&A)", "取消(&C)"};
    QTest::newRow("kind 1 ok") << 1 << ok << "确定(&A)" << 0;
    QTest::newRow("kind 2 ok") << 2 << okCancel << "确定(&A)" << 1;
    QTest::newRow("kind 2 cancel") << 2 << okCancel << "取消(&C)" << 0;
    QTest::newRow("kind 3 yes") << 3 << yesNoCancel << "是(&A)" << 1;
    QTest::newRow("kind 3 no") << 3 << yesNoCancel << "否(&A)" << 2;
    QTest::newRow("kind 3 cancel") << 3 << yesNoCancel << "取消(&C)" << 0;
    QTest::newRow("kind 9 none") << 9 << QStringList{} << "" << 0;
}

void TestDialogs::questionButtons()
{
    QFETCH(int, buttonKind);
    QFETCH(QStringList, captions);
    QFETCH(QString, click);
    QFETCH(int, answer);
    TOth_showmsgfrm dlg(1, buttonKind, QStringLiteral("确认删除吗？"), QString());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("提示信息"));
    QStringList shown;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        shown << b->text();
    QCOMPARE(shown, captions);
    QCOMPARE(runAndClick(dlg, click), answer);
}

void TestDialogs::closeBoxAnswersZero()
{
    TOth_showmsgfrm dlg(2, 3, QStringLiteral("保存吗？"), QString());
    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    dlg.exec();
    QCOMPARE(dlg.answer(), 0);
}

void TestDialogs::secondTextOnlyWhenGiven()
{
    TOth_showmsgfrm one(1, 1, QStringLiteral("第一行"), QString());
    QVERIFY(one.Label2->isHidden());
    TOth_showmsgfrm two(1, 1, QStringLiteral("第一行"), QStringLiteral("第二行"));
    QVERIFY(!two.Label2->isHidden());
    QCOMPARE(two.Label2->text(), QStringLiteral("第二行"));
    // A carriage return in a message is a line break on screen.
    TOth_showmsgfrm breaks(2, 1, QStringLiteral("帐套：A\r\r期间：B"), QString());
    QCOMPARE(breaks.Label1->text(), QStringLiteral("帐套：A\n\n期间：B"));
}

void TestDialogs::waitWindowAnimation()
{
    ScriptedUi ui;
    {
        TOth_waitfrm w(QStringLiteral("正在登陆，请稍后..."), 2);
        QVERIFY(w.animationLoaded());
        QCOMPARE(w.Label1->text(), QStringLiteral("正在登陆，请稍后..."));
        QVERIFY(ui.calls.isEmpty());
    }
    QTemporaryDir empty;
    const QByteArray old = qgetenv("VELMORA_SHARE_DIR");
    qputenv("VELMORA_SHARE_DIR", empty.path().toUtf8());
    {
        TOth_waitfrm w(QStringLiteral("x"), 1);
        QVERIFY(!w.animationLoaded());
    }
    qputenv("VELMORA_SHARE_DIR", old);
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("文件缺失,请重新安装程序！")});
}

void TestDialogs::runActionBoundary()
{
    ScriptedUi ui;
    bool after = false;
    QVERIFY(!RunAction([&] {
        Refuse(QStringLiteral("您无权操作该功能！"));
        after = true;
    }));
    QVERIFY(!after);
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("您无权操作该功能！")});
    ui.clear();
    QVERIFY(!RunAction([] { throw std::runtime_error("disk full"); }));
    QCOMPARE(ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("disk full")});
    QVERIFY(RunAction([] {}));
}

void TestDialogs::questionWithNoAsDefault()
{
    TOth_showmsgfrm dlg(1, 4, QStringLiteral("所选备份文件不是该帐套的备份，是否继续恢复？"), {});
    const QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 2);
    for (QPushButton* b : buttons)
        QCOMPARE(b->isDefault(), b->text() == QStringLiteral("否(&N)"));
    // Enter answers with the default button.
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Return);
    QCOMPARE(dlg.answer(), 0);
}

void TestDialogs::dataShownAsPlainText()
{
    // A crafted name must read as itself, not as a bold "X".
    const QString name = QStringLiteral("<b>X</b>");
    const auto box = NewMessageBox(QMessageBox::Question, QStringLiteral("提示"),
                                   QStringLiteral("确定要删除帐套‘") + name + QStringLiteral("’吗？"),
                                   nullptr);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(box->text().contains(name));
    TOth_showmsgfrm dlg(1, 2, name, name);
    for (QLabel* l : {dlg.Label1, dlg.Label2}) {
        QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(l->text(), name);
    }
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
