#include "Dialogs.h"
#include "Oth_ShowMsg.h"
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
    const int okKind = int(DlgButtons::Ok), okCancelKind = int(DlgButtons::OkCancel),
              yesNoCancelKind = int(DlgButtons::YesNoCancel);
    QTest::newRow("kind 1 ok") << okKind << ok << "确定(&A)" << 0;
    QTest::newRow("kind 2 ok") << okCancelKind << okCancel << "确定(&A)" << 1;
    QTest::newRow("kind 2 cancel") << okCancelKind << okCancel << "取消(&C)" << 0;
    QTest::newRow("kind 3 yes") << yesNoCancelKind << yesNoCancel << "是(&A)" << 1;
    QTest::newRow("kind 3 no") << yesNoCancelKind << yesNoCancel << "否(&A)" << 2;
    QTest::newRow("kind 3 cancel") << yesNoCancelKind << yesNoCancel << "取消(&C)" << 0;
    // A value outside the enumeration shows no buttons.
    QTest::newRow("kind 9 none") << 9 << QStringList{} << "" << 0;
}

void TestDialogs::questionButtons()
{
    QFETCH(int, buttonKind);
    QFETCH(QStringList, captions);
    QFETCH(QString, click);
    QFETCH(int, answer);
    TOth_showmsgfrm dlg(DlgIcon::Question, static_cast<DlgButtons>(buttonKind),
                        QStringLiteral("确认删除吗？"), QString());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("提示信息"));
    QStringList shown;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        shown << b->text();
    QCOMPARE(shown, captions);
    QCOMPARE(runAndClick(dlg, click), answer);
}

void TestDialogs::closeBoxAnswersZero()
{
    TOth_showmsgfrm dlg(DlgIcon::Warning, DlgButtons::YesNoCancel, QStringLiteral("保存吗？"),
                        QString());
    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    dlg.exec();
    QCOMPARE(dlg.answer(), 0);
}

void TestDialogs::secondTextOnlyWhenGiven()
{
    TOth_showmsgfrm one(DlgIcon::Question, DlgButtons::Ok, QStringLiteral("第一行"), QString());
    QVERIFY(one.detailText->isHidden());
    TOth_showmsgfrm two(DlgIcon::Question, DlgButtons::Ok, QStringLiteral("第一行"),
                        QStringLiteral("第二行"));
    QVERIFY(!two.detailText->isHidden());
    QCOMPARE(two.detailText->text(), QStringLiteral("第二行"));
    // A carriage return in a message is a line break on screen.
    TOth_showmsgfrm breaks(DlgIcon::Warning, DlgButtons::Ok, QStringLiteral("帐套：A\r\r期间：B"),
                           QString());
    QCOMPARE(breaks.messageText->text(), QStringLiteral("帐套：A\n\n期间：B"));
}

void TestDialogs::waitWindowAnimation()
{
    ScriptedUi ui;
    {
        TOth_waitfrm w(QStringLiteral("正在登陆，请稍后..."), WaitAnim::Busy);
        QVERIFY(w.animationLoaded());
        QCOMPARE(w.messageText->text(), QStringLiteral("正在登陆，请稍后..."));
        QVERIFY(ui.calls.isEmpty());
    }
    QTemporaryDir empty;
    const QByteArray old = qgetenv("VELMORA_SHARE_DIR");
    qputenv("VELMORA_SHARE_DIR", empty.path().toUtf8());
    {
        TOth_waitfrm w(QStringLiteral("x"), WaitAnim::Book);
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

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
