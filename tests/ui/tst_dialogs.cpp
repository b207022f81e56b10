/*
 * Tests the message box, wait window and question dialogs, and the action boundary RunAction. The
 * cases cover the button sets and the answer each button returns, plain text and line breaks in
 * labels, and wait windows that close when the action that opened them ends. They also cover Qt's
 * own dialogs and calendar speaking Chinese, and questions that open over the asking window and
 * answer to their letters. A ScriptedUi, alive for its scope, collects the texts the code would
 * show. Cases that need real windows install a QtOperatorUi with SetOperatorUi and put the
 * previous one back afterwards.
 */
#include "AppLook.h"
#include "Clerk.h"
#include "Dialogs.h"
#include "Oth_ShowMsg.h"
#include "QtOperatorUi.h"
#include "ScriptedUi.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Fills the table that questionButtons runs once for each row.
    void questionButtons_data();
    void questionButtons();
    void closeBoxAnswersZero();
    void secondTextOnlyWhenGiven();
    void waitWindowAnimation();
    void waitWindowClosesWhenItsActionEnds();
    void childWindowsShowTheProgramIcon();
    void qtDialogsSpeakChinese();
    void calendarPopupSpeaksChinese();
    void runActionBoundary();
    void dataShownAsPlainText();
    void questionWithNoAsDefault();
    void boxesOpenOverTheirWindowWithOwnAccelerators();
};

// Clicks the button with the caption once the dialog runs its own loop.
static int runAndClick(TOth_showmsgfrm& dlg, const QString& caption)
{
    // Posted with zero delay, so it runs only after exec() has started the dialog's own loop. A
    // matching click answers and closes the dialog. reject() ends the loop when no caption
    // matched, as in the row with no buttons, so exec() never waits forever.
    QTimer::singleShot(0, &dlg, [&] {
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == caption)
                b->click();
        if (dlg.isVisible())
            dlg.reject();
    });
    dlg.exec();
    // Read after the loop ends, so it is the answer the click or the rejection left.
    return dlg.answer();
}

void TestDialogs::questionButtons_data()
{
    QTest::addColumn<int>("buttonKind");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("answer");
    // Captions are compared as ordered lists, so the buttons must appear in exactly this order.
    const QStringList ok{"确定(&A)"}, okCancel{"确定(&A)", "取消(&C)"},
        yesNoCancel{"是(&Y)", "否(&N)", "取消(&C)"};
    const int okKind = int(DlgButtons::Ok), okCancelKind = int(DlgButtons::OkCancel),
              yesNoCancelKind = int(DlgButtons::YesNoCancel);
    // The rows fix the answer codes. With the single OK button, OK answers 0. With OK and Cancel,
    // OK is 1 and Cancel 0. With Yes, No and Cancel they are 1, 2 and 0.
    QTest::newRow("kind 1 ok") << okKind << ok << "确定(&A)" << 0;
    QTest::newRow("kind 2 ok") << okCancelKind << okCancel << "确定(&A)" << 1;
    QTest::newRow("kind 2 cancel") << okCancelKind << okCancel << "取消(&C)" << 0;
    QTest::newRow("kind 3 yes") << yesNoCancelKind << yesNoCancel << "是(&Y)" << 1;
    QTest::newRow("kind 3 no") << yesNoCancelKind << yesNoCancel << "否(&N)" << 2;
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
    // The cast lets the last row pass 9, which no enumerator has.
    TOth_showmsgfrm dlg(DlgIcon::Question, static_cast<DlgButtons>(buttonKind),
                        QStringLiteral("确认删除吗？"), QString());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("提示信息"));
    QStringList shown;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        shown << b->text();
    // findChildren also finds buttons that are hidden, so an empty list means none were created at
    // all.
    QCOMPARE(shown, captions);
    QCOMPARE(runAndClick(dlg, click), answer);
}

void TestDialogs::closeBoxAnswersZero()
{
    TOth_showmsgfrm dlg(DlgIcon::Warning, DlgButtons::YesNoCancel, QStringLiteral("保存吗？"),
                        QString());
    // Closing through the window rather than a button must still answer 0, the same as Cancel.
    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    dlg.exec();
    QCOMPARE(dlg.answer(), 0);
}

void TestDialogs::secondTextOnlyWhenGiven()
{
    TOth_showmsgfrm one(DlgIcon::Question, DlgButtons::Ok, QStringLiteral("第一行"), QString());
    // With an empty second text the detail label stays hidden.
    QVERIFY(one.detailText->isHidden());
    TOth_showmsgfrm two(DlgIcon::Question, DlgButtons::Ok, QStringLiteral("第一行"),
                        QStringLiteral("第二行"));
    QVERIFY(!two.detailText->isHidden());
    QCOMPARE(two.detailText->text(), QStringLiteral("第二行"));
    // A carriage return in a message is a line break on screen.
    TOth_showmsgfrm breaks(DlgIcon::Warning, DlgButtons::Ok, QStringLiteral("帐套：A\r\r期间：B"),
                           QString());
    // Each carriage return becomes a newline, so two in a row give an empty line between the
    // texts.
    QCOMPARE(breaks.messageText->text(), QStringLiteral("帐套：A\n\n期间：B"));
}

void TestDialogs::waitWindowAnimation()
{
    ScriptedUi ui;
    {
        TOth_waitfrm w(QStringLiteral("正在登陆，请稍后..."), WaitAnim::Busy);
        // A found animation shows no message, so the scripted UI records no calls.
        QVERIFY(w.animationLoaded());
        QCOMPARE(w.messageText->text(), QStringLiteral("正在登陆，请稍后..."));
        QVERIFY(ui.calls.isEmpty());
    }
    // Pointing the share directory at an empty temporary directory makes the Book animation's file
    // missing. The old value is put back before the comparison.
    QTemporaryDir empty;
    const QByteArray old = qgetenv("VELMORA_SHARE_DIR");
    qputenv("VELMORA_SHARE_DIR", empty.path().toUtf8());
    {
        TOth_waitfrm w(QStringLiteral("x"), WaitAnim::Book);
        QVERIFY(!w.animationLoaded());
    }
    qputenv("VELMORA_SHARE_DIR", old);
    // Exactly one message is expected, the one for the missing file.
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("文件缺失,请重新安装程序！")});
}

namespace {
// Counts visible top-level wait windows. Windows that were closed but not yet deleted are not
// counted.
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
    // The real UI makes ShowWait create actual windows. The UI it replaces is kept to be restored
    // below.
    IOperatorUi* old = SetOperatorUi(&real);
    // Start at -1, so a lambda that never ran fails the comparisons.
    int during = -1, afterInner = -1;
    RunAction([&] {
        ShowWait(QStringLiteral("正在连接服务器，请稍后......"), WaitAnim::Busy);
        during = visibleWaitWindows();
        // An inner action (a dialog's show handler, say) leaves the outer
        // action's window alone and closes its own.
        RunAction([] { ShowWait(QStringLiteral("正在分析数据库，请稍后...."), WaitAnim::Busy); });
        // The outer window is still the one visible window after the inner action ends.
        afterInner = visibleWaitWindows();
    });
    // Closed at once, before any event loop runs again (a dialog's loop
    // would never run the deferred deletion).
    const int after = visibleWaitWindows();
    // A refused action closes it too.
    RunAction([] {
        ShowWait(QStringLiteral("正在登陆，请稍后..."), WaitAnim::Busy);
        // SilentAbort leaves the action early, and its wait window must still be gone.
        throw SilentAbort();
    });
    const int afterRefusal = visibleWaitWindows();
    SetOperatorUi(old);
    // Flushes the deferred deletions of the closed wait windows so they do not outlive this case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The comparisons come only after the old UI is restored, so a failing QCOMPARE, which returns
    // at once, cannot leave the real UI installed.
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
    // Both images are converted to one pixel format, so only the pixels are compared.
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
             own.convertToFormat(QImage::Format_ARGB32));
    // A screenshot is saved only when VELMORA_SHOTS names a directory.
    if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS"))
        area.grab().save(qEnvironmentVariable("VELMORA_SHOTS") + QStringLiteral("/child.png"));
}

void TestDialogs::qtDialogsSpeakChinese()
{
    QVERIFY(LoadQtTranslations());
    // Labels of Qt's own file dialog.
    for (const char* text : {"Look in:", "File &name:"}) {
        // A translation that differs from the source text shows that a catalog answered for the
        // QFileDialog context. QVERIFY2 names the failing label.
        const QString shown = QCoreApplication::translate("QFileDialog", text);
        QVERIFY2(shown != QLatin1String(text), text);
    }
}

// The calendar a date box pops up from its arrow names its months and weekdays in
// Chinese; the box's date and a number box keep their own texts.
void TestDialogs::calendarPopupSpeaksChinese()
{
    InstallAppLook();
    QWidget w;
    auto* date = new QDateEdit(QDate(2024, 3, 5), &w);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    auto* amount = new QDoubleSpinBox(&w);
    amount->setRange(0, 1e7);
    amount->setDecimals(2);
    amount->setValue(12345.5);
    auto* row = new QHBoxLayout(&w);
    row->addWidget(date);
    row->addWidget(amount);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Clicks 6 pixels inside the right edge, where the popup arrow sits.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 6, date->height() / 2));
    QCalendarWidget* cal = date->calendarWidget();
    QVERIFY(cal);
    // The popup opens through the event loop, so the check retries until it is visible.
    QTRY_VERIFY(cal->isVisible());
    // These are the object names Qt gives the calendar's month and year buttons.
    auto* month = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    QVERIFY(month && year);
    QCOMPARE(month->text(), QStringLiteral("三月"));
    QCOMPARE(year->text(), QStringLiteral("2024"));
    auto* days = cal->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QStringList weekdays;
    // Row 0 of the calendar view holds the weekday headers, expected to start on Monday.
    for (int c = 0; c < days->model()->columnCount(); ++c)
        weekdays << days->model()->index(0, c).data().toString();
    QCOMPARE(weekdays, (QStringList{"周一", "周二", "周三", "周四", "周五", "周六", "周日"}));
    // The next month by key, and Enter takes the day.
    QTest::keyClick(days, Qt::Key_PageDown);
    QTest::keyClick(days, Qt::Key_Return);
    QTRY_VERIFY(!cal->isVisible());
    QCOMPARE(date->text(), QStringLiteral("2024-04-05"));
    // The number box keeps its two decimals: 12345.5 shows as 12345.50.
    QCOMPARE(amount->text(), QStringLiteral("12345.50"));
}

void TestDialogs::runActionBoundary()
{
    ScriptedUi ui;
    bool after = false;
    // Refuse leaves the lambda at once, so after stays false. RunAction returns false, and the
    // refusal text is the only thing shown.
    QVERIFY(!RunAction([&] {
        Refuse(QStringLiteral("您无权操作该功能！"));
        after = true;
    }));
    QVERIFY(!after);
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("您无权操作该功能！")});
    ui.clear();
    // Any std::exception reaching the boundary is shown as an error carrying what() as its text.
    QVERIFY(!RunAction([] { throw std::runtime_error("disk full"); }));
    QCOMPARE(ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("disk full")});
    // An action that finishes normally returns true.
    QVERIFY(RunAction([] {}));
}

void TestDialogs::questionWithNoAsDefault()
{
    TOth_showmsgfrm dlg(DlgIcon::Question, DlgButtons::YesNoDefaultNo,
                        QStringLiteral("所选备份文件不是该帐套的备份，是否继续恢复？"), {});
    const QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 2);
    for (QPushButton* b : buttons)
        QCOMPARE(b->isDefault(), b->text() == QStringLiteral("否(&N)"));
    // Enter answers with the default button.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_Return);
    // Enter presses the default button. With this button kind that answer is 0, unlike 2 for the
    // same caption under YesNoCancel.
    QCOMPARE(dlg.answer(), 0);
}

void TestDialogs::dataShownAsPlainText()
{
    // A crafted name must read as itself, not as a bold "X".
    const QString name = QStringLiteral("<b>X</b>");
    const auto box =
        NewMessageBox(QMessageBox::Question, QStringLiteral("提示"),
                      QStringLiteral("确定要删除帐套‘") + name + QStringLiteral("’吗？"), nullptr);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(box->text().contains(name));
    TOth_showmsgfrm dlg(DlgIcon::Question, DlgButtons::OkCancel, name, name);
    for (QLabel* l : {dlg.messageText, dlg.detailText}) {
        QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(l->text(), name);
    }
}

// The question opens over the window that asked, and each of its
// buttons answers to its own letter, with Alt or alone; Esc is 取消.
void TestDialogs::boxesOpenOverTheirWindowWithOwnAccelerators()
{
    QWidget window;
    window.setGeometry(300, 200, 900, 600);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QtOperatorUi real;
    // Kept so the UI in place before this case is restored at the end.
    IOperatorUi* before = OperatorUi();
    SetOperatorUi(&real);
    struct Seen
    {
        QWidget* parent = nullptr;
        QPoint centre;
    };
    struct Press
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int answer;
    };
    // Six presses: Y and N with Alt, Y and N alone, C, and Esc. They are expected to answer 1, 2,
    // 1, 2, 0 and 0.
    for (const Press& p :
         {Press{Qt::Key_Y, Qt::AltModifier, 1}, Press{Qt::Key_N, Qt::AltModifier, 2},
          Press{Qt::Key_Y, Qt::NoModifier, 1}, Press{Qt::Key_N, Qt::NoModifier, 2},
          Press{Qt::Key_C, Qt::NoModifier, 0}, Press{Qt::Key_Escape, Qt::NoModifier, 0}}) {
        Seen seen;
        bool leftOpen = false;
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The letter once the box has the keyboard: a mnemonic reaches only
        // the active window.
        const Clerk::WhenBoxActive press([&seen, &leftOpen, p](QWidget* shown) {
            // QPointer turns null once the box is deleted, so the wait and the close below never
            // touch a deleted widget.
            QPointer<QWidget> box = shown;
            seen.parent = box->parentWidget();
            seen.centre = box->geometry().center();
            QTest::keyClick(box, p.key, p.modifiers);
            // A key that answers nothing: the box goes, so that the case ends.
            if (!QTest::qWaitFor([box] { return !box || !box->isVisible(); })) {
                leftOpen = true;
                box->close();
            }
        });
        // ShowMsgDlg blocks in the box's own loop, and the handler above presses the key from
        // inside it.
        const int got = ShowMsgDlg(DlgIcon::Question, DlgButtons::YesNoCancel,
                                   QStringLiteral("数据已修改，是否保存数据？"));
        // The key's text labels each failure message.
        const QString key = QKeySequence(p.key | p.modifiers).toString();
        QVERIFY2(press.Answered(), qPrintable(key + QStringLiteral(": no box took the keyboard")));
        QVERIFY2(!leftOpen, qPrintable(key + QStringLiteral(" left the box open")));
        QCOMPARE(got, p.answer);
        // The box's parent must be the window that was active when it was asked.
        QCOMPARE(seen.parent, &window);
        // Over the window, not at the screen's corner.
        QVERIFY2(window.geometry().contains(seen.centre),
                 qPrintable(QStringLiteral("%1,%2").arg(seen.centre.x()).arg(seen.centre.y())));
    }
    SetOperatorUi(before);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
