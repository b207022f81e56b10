#include "AppLook.h"
#include "Dialogs.h"
#include "Oth_ShowMsg.h"
#include "QtOperatorUi.h"
#include "ScriptedUi.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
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
    void waitWindowClosesWhenItsActionEnds();
    void childWindowsShowTheProgramIcon();
    void qtDialogsSpeakChinese();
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

namespace {
int visibleWaitWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TOth_waitfrm*>(w) && w->isVisible())
            ++n;
    return n;
}
} // namespace

void TestDialogs::waitWindowClosesWhenItsActionEnds()
{
    QtOperatorUi real;
    IOperatorUi* old = SetOperatorUi(&real);
    int during = -1, afterInner = -1;
    RunAction([&] {
        ShowWait(QStringLiteral("正在连接服务器，请稍后......"), 2);
        during = visibleWaitWindows();
        // An inner action (a dialog's show handler, say) leaves the outer
        // action's window alone and closes its own.
        RunAction([] { ShowWait(QStringLiteral("正在分析数据库，请稍后...."), 2); });
        afterInner = visibleWaitWindows();
    });
    // Closed at once, before any event loop runs again (a dialog's loop
    // would never run the deferred deletion).
    const int after = visibleWaitWindows();
    // A refused action closes it too.
    RunAction([] {
        ShowWait(QStringLiteral("正在登陆，请稍后..."), 2);
        throw SilentAbort();
    });
    const int afterRefusal = visibleWaitWindows();
    SetOperatorUi(old);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(during, 1);
    QCOMPARE(afterInner, 1);
    QCOMPARE(after, 0);
    QCOMPARE(afterRefusal, 0);
}

void TestDialogs::childWindowsShowTheProgramIcon()
{
    InstallAppLook();
    QMdiArea area;
    QMdiSubWindow* sub = area.addSubWindow(new QWidget);
    area.resize(400, 300);
    area.show();
    sub->show();
    const QImage shown = sub->windowIcon().pixmap(32).toImage();
    const QImage own = AppIcon().pixmap(32).toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
             own.convertToFormat(QImage::Format_ARGB32));
    if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS"))
        area.grab().save(qEnvironmentVariable("VELMORA_SHOTS") + QStringLiteral("/child.png"));
}

void TestDialogs::qtDialogsSpeakChinese()
{
    QVERIFY(LoadQtTranslations());
    // Labels of Qt's own file dialog.
    for (const char* text : {"Look in:", "File &name:"}) {
        const QString shown = QCoreApplication::translate("QFileDialog", text);
        QVERIFY2(shown != QLatin1String(text), text);
    }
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
