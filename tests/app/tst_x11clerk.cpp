// A clerk's keys through the X server, in the main window with its
// navigation page, under a window manager: what only a real keyboard and a
// real activation show (a key held down repeats; a dialog that closes
// leaves the keyboard where the window manager puts it). The sample company
// as the program prepares it on first start. Runs under Xvfb with openbox
// (scripts/test); skips without an X server.
#include "Base.h"
#include "BaseMdiFindGo.h"
#include "BillDispatch.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DemoCompany.h"
#include "DialogExec.h"
#include "Dm.h"
#include "Engine.h"
#include "FundsBills.h"
#include "GridDesignsAll.h"
#include "KeyRepeat.h"
#include "MainFrm.h"
#include "MainMenu.h"
#include "NavPanel.h"
#include "OpenItems.h"
#include "PubState.h"
#include "ReportConditions.h"
#include "ScriptedUi.h"
#include "Sel_HeadBill.h"
#include "TestDb.h"
#include "TradeBills.h"
#include "Watchdog.h"
#include "XKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolButton>

using namespace client;

class TestX11Clerk : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<TMainFrm> frame;
    QSqlDatabase main() const { return db->dm->ADOConnMain; }
    QMdiArea* area() const { return frame->findChild<QMdiArea*>(); }

    // A new bill of the type, shown and active in the main window, its
    // cursor in the goods cell of its empty line.
    TBasemdibillywfrm* open(const QString& code)
    {
        OpenBillByType(code, QString(), false);
        QMdiSubWindow* sub = area()->activeSubWindow();
        auto* f = sub ? qobject_cast<TBasemdibillywfrm*>(sub->widget()) : nullptr;
        if (!f || !Clerk::Show(f))
            return nullptr;
        if (f->BillMode != BillMode::Add)
            Clerk::Click(f->Badd);
        return f->BillMode == BillMode::Add ? f : nullptr;
    }

    // Every window closed but the navigation page.
    void closeWindows()
    {
        for (QMdiSubWindow* s : area()->subWindowList()) {
            if (s->widget() == frame->NavPanel())
                continue;
            if (auto* b = qobject_cast<TBasemdibillfrm*>(s->widget()))
                b->IsModified = 0;
            s->close();
        }
    }

    QWidget* activeBill() const
    {
        QMdiSubWindow* sub = area()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    // A new funds bill of the type, shown and active, with its partner when
    // it has one: the first customer or supplier with open bills of the kind
    // its source-bill picker lists.
    TBasemdibillcwfrm* openFunds(const QString& code)
    {
        OpenBillByType(code, QString(), false);
        auto* f = qobject_cast<TBasemdibillcwfrm*>(activeBill());
        if (!f || !Clerk::Show(f))
            return nullptr;
        if (f->BillMode != BillMode::Add)
            Clerk::Click(f->Badd);
        if (f->BillMode != BillMode::Add)
            return nullptr;
        if (f->FundsSpec().partner == FundsBillSpec::Partner::None)
            return f;
        const bool supplier = f->SupplierSide();
        const Engine::OpenMode mode =
            code == QLatin1String("ZJHX")
                ? (supplier ? Engine::OpenMode::YUFK : Engine::OpenMode::YUSK)
                : (supplier ? Engine::OpenMode::YFK : Engine::OpenMode::YSK);
        for (int i = 1; i <= 6; ++i) {
            const QString partner = (supplier ? QStringLiteral("SP%1") : QStringLiteral("KH%1"))
                                        .arg(i, 5, 10, QLatin1Char('0'));
            if (Engine::OpenItems(main(), mode, partner).empty())
                continue;
            Clerk::TypeInto(supplier ? f->Gysname : f->khname, partner, true);
            return f->PartnerCode() == partner ? f : nullptr;
        }
        return nullptr;
    }

    // The first line grid of a funds bill: the write-off's advances.
    static DbGrid* firstGrid(TBasemdibillcwfrm* f)
    {
        auto* main = f->findChild<DbGrid*>(QStringLiteral("DBGridMain"));
        return main ? main : f->DBGridEh1;
    }

    // The source bills or items its lines show.
    static QStringList keysOf(TBasemdibillcwfrm* f)
    {
        DbGrid* grid = firstGrid(f);
        const QString key =
            FundsRules(f->FundsSpec().window.code, grid == f->DBGridEh1 ? 0 : 1).keyField;
        QStringList keys;
        for (int r = 0; r < grid->dataSet()->RecordCount(); ++r)
            keys << Clerk::CellText(grid, r, key);
        return keys;
    }

    // The caption of the window in front, for messages.
    QString activeCaption() const
    {
        QMdiSubWindow* sub = area()->activeSubWindow();
        return sub ? sub->windowTitle() : QStringLiteral("(none)");
    }

    // The middle of the close button (×) on a child window's title bar, on
    // the screen, placed as the frame places it for its style.
    static QPoint closeButtonOf(QMdiSubWindow* sub)
    {
        QStyleOptionTitleBar opt;
        opt.initFrom(sub);
        opt.subControls = QStyle::SC_All;
        opt.titleBarFlags = sub->windowFlags();
        opt.titleBarState = sub->windowState();
        QStyle* style = sub->style();
        const int border = style->styleHint(QStyle::SH_TitleBar_NoBorder, &opt, sub) ? 0 : 4;
        const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub) + border;
        opt.rect = QRect(border, border, sub->width() - 2 * border, height - border);
        const QRect r =
            style->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub);
        return r.isValid() ? sub->mapToGlobal(r.center()) : QPoint();
    }

private slots:
    void initTestCase()
    {
        XKEYS_READY();
        Engine::InstallSqlFunctions();
        RegisterAllGridDesigns();
        client::InstallBillWindows();
        db = std::make_unique<TestDb>();
        ui = std::make_unique<ScriptedUi>();
        {
            const Watchdog::Pause building;
            QString error;
            QVERIFY2(DemoCompany::FillDemoCompany(
                         main(), DemoCompany::StartMonth(QDate::currentDate()), &error),
                     qPrintable(error));
        }
        SetDmFrm(db->dm.get());
        PubState.DLtype = db->params.DLtype;
        PubState.ZtDbname = db->dbname;
        PubState.ZtAcctnum = QString::number(db->acctnum);
        PubState.ZtAcctname = db->acctName;
        PubState.Username = QStringLiteral("Admin");
        PubState.UserMod = 0;
        PubState.UserModname = QStringLiteral("系统管理员");
        QVERIFY(db->dm->OpenOptions());
        TMainFrm::SetNavPanelFactory([](TMainFrm* m) {
            return new TDhfrm([m](const QString& name) { return m->MenuAction(name); });
        });
        frame = std::make_unique<TMainFrm>();
        frame->showMaximized();
        QVERIFY(RunAction([this] { frame->FormShow(); }));
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        QVERIFY(frame->NavPanel());
        // The reminders that open with the main window.
        QCoreApplication::processEvents();
        closeWindows();
    }

    void cleanupTestCase()
    {
        Clerk::RunDialogsModal(false);
        Clerk::ResetDialogs();
        SetDialogRunner({});
        frame.reset();
        TMainFrm::SetNavPanelFactory({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui.reset();
        db.reset();
    }

    // Each case holds by itself: the guard against a held Enter's repeats
    // is gone, as in a program that has built no dialog yet, so a case
    // passes only where its own dialogs start the guard.
    void init()
    {
        ui->clear();
        KeyRepeat::Stop();
    }

    // Each test opens its windows anew.
    void cleanup()
    {
        Clerk::RunDialogsModal(false);
        closeWindows();
        QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
    }

    void heldEnterChoosesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("first"); // what Enter, Enter takes in the picker
        // Enter tapped to open the picker, and held in the picker.
        QTest::addColumn<bool>("inPicker");
        QTest::newRow("the empty goods cell") << "XSCK"
                                              << "goods"
                                              << "GS00001" << false;
        QTest::newRow("the empty customer box") << "XSCK"
                                                << "customer"
                                                << "KH00001" << false;
        QTest::newRow("a stock-taking's empty goods cell") << "CKPD"
                                                           << "goods"
                                                           << "GS00001" << false;
        QTest::newRow("in the goods picker") << "XSCK"
                                             << "goods"
                                             << "GS00001" << true;
    }

    // Enter held down 1.3 s where it opens a picker (a delivery's empty
    // goods cell, its empty customer box, a warehouse bill's goods cell)
    // opens the picker once; the key's repeats choose nothing in it. The
    // clerk's Enter, Enter afterwards still takes the first row. Held in
    // the picker a tapped Enter opened, its first press goes from the find
    // box to the list, and its repeats choose nothing there either: the
    // picker stays open.
    void heldEnterChoosesNothing()
    {
        QFETCH(QString, code);
        QFETCH(QString, where);
        QFETCH(QString, first);
        QFETCH(bool, inPicker);
        TBasemdibillywfrm* f = open(code);
        QVERIFY(f);
        const bool goods = where == QLatin1String("goods");
        // The goods of the lines, or the customer chosen.
        const auto chosen = [f, goods] {
            if (!goods)
                return f->CurKhnum;
            QStringList codes;
            for (int r = 0; r < f->ADOList->RecordCount(); ++r)
                if (const QString c =
                        f->ADOList->Value(r, QStringLiteral("Goodsnum")).toString().trimmed();
                    !c.isEmpty())
                    codes << c;
            return codes.join(QLatin1Char(','));
        };
        if (goods) {
            if (f->khname->isVisible()) {
                Clerk::TypeInto(f->khname, QStringLiteral("KH00001"), true);
                QCOMPARE(f->CurKhnum, QStringLiteral("KH00001"));
            }
            Clerk::TypeInto(f->ckname, QStringLiteral("CK00001"), true);
            QCOMPARE(f->CurCknum, QStringLiteral("CK00001"));
            QVERIFY(Clerk::TabTo(f->DBGridEh1));
            QCOMPARE(Clerk::CurrentField(f->DBGridEh1).toLower(), QStringLiteral("goodsnum"));
        } else {
            Clerk::Click(f->khname);
            QCOMPARE(QApplication::focusWidget(), f->khname);
        }
        // The X server sends the keys to the window that has its focus: the
        // main window, once the window manager has given it the keyboard.
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        // The picker runs with exec(), as in the program (the set-up above
        // waits for the keyboard to come back after each dialog).
        Clerk::RunDialogsModal(true);
        const int before = XKeys::Presses(Qt::Key_Return);
        bool open = false;
        QString whileOpen = QStringLiteral("(no picker)");
        Clerk::OnNextDialog([&](QDialog& picker) {
            if (inPicker) {
                // The tapped Enter up first: the hold is a press of its own.
                QVERIFY(XKeys::WaitReleased());
                XKeys::Hold(Qt::Key_Return, 1300);
            } else {
                QVERIFY(XKeys::WaitReleased());
            }
            QTest::qWait(100);
            open = picker.isVisible();
            whileOpen = chosen();
            if (!open)
                return;
            // From the find box to the list (where the held key went), and
            // its first row.
            if (!inPicker)
                XKeys::Enter();
            XKeys::Send(Qt::Key_Return);
        });
        if (inPicker)
            XKeys::Tap(Qt::Key_Return);
        else
            XKeys::Hold(Qt::Key_Return, 1300);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The server repeated the key, as a keyboard does.
        QVERIFY2(XKeys::Presses(Qt::Key_Return) - before > 5,
                 qPrintable(QString::number(XKeys::Presses(Qt::Key_Return) - before)));
        QVERIFY2(open, qPrintable(QStringLiteral("the picker closed; chosen: ") + chosen()));
        QCOMPARE(whileOpen, QString());
        QCOMPARE(chosen(), first);
    }

    void heldEnterOpensADialogOnce_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("收款单's source bills") << "XSSK";
        QTest::newRow("付款单's source bills") << "CGFK";
        QTest::newRow("核销单's advances") << "ZJHX";
        QTest::newRow("费用单's expense items") << "FARE";
    }

    // Enter held down 1.3 s in the empty line grid of a new funds bill
    // opens the picker of the line's source bill or item once, for the new
    // line it adds; the key's repeats choose nothing in it.
    void heldEnterOpensADialogOnce()
    {
        QFETCH(QString, code);
        TBasemdibillcwfrm* f = openFunds(code);
        QVERIFY(f);
        QVERIFY(Clerk::TabTo(firstGrid(f)));
        QCOMPARE(keysOf(f), QStringList());
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        Clerk::RunDialogsModal(true);
        const int before = XKeys::Presses(Qt::Key_Return);
        int pickers = 0;
        bool open = false;
        QStringList whileOpen{QStringLiteral("(no picker)")};
        Clerk::OnNextDialog([&](QDialog& picker) {
            ++pickers;
            QVERIFY(XKeys::WaitReleased());
            QTest::qWait(100);
            open = picker.isVisible();
            whileOpen = keysOf(f);
            if (open)
                XKeys::Send(Qt::Key_Escape);
        });
        XKeys::Hold(Qt::Key_Return, 1300);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(XKeys::Presses(Qt::Key_Return) - before > 5,
                 qPrintable(QString::number(XKeys::Presses(Qt::Key_Return) - before)));
        QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
        QCOMPARE(pickers, 1);
        QVERIFY(open);
        QCOMPARE(whileOpen, QStringList{QString()});
        QCOMPARE(keysOf(f), QStringList{QString()});
        QCOMPARE(activeBill(), f);
    }

    void heldEnterClosesTheDialogOnly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("button");
        QTest::newRow("收款单's 选源单") << "XSSK"
                                         << "btre";
        QTest::newRow("付款单's 选源单") << "CGFK"
                                         << "btre";
        QTest::newRow("核销单's 选源单") << "ZJHX"
                                         << "btHeldbill";
    }

    // 选源单 clicked, and Enter held down 1.3 s in the picker: the first
    // press is its 确定, with nothing ticked; the repeats reach nothing in
    // the bill behind it, which keeps its empty grid.
    void heldEnterClosesTheDialogOnly()
    {
        QFETCH(QString, code);
        QFETCH(QString, button);
        TBasemdibillcwfrm* f = openFunds(code);
        QVERIFY(f);
        auto* pick = f->findChild<QToolButton*>(button);
        QVERIFY(pick && pick->isVisible());
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        Clerk::RunDialogsModal(true);
        const int before = XKeys::Presses(Qt::Key_Return);
        bool open = false;
        int result = -1;
        Clerk::OnNextDialog([&](QDialog& picker) {
            open = picker.isVisible();
            connect(&picker, &QDialog::finished, this, [&result](int r) { result = r; });
            XKeys::StartHold(Qt::Key_Return, 1300);
        });
        Clerk::Click(pick);
        QVERIFY(XKeys::WaitReleased());
        QTest::qWait(300);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(XKeys::Presses(Qt::Key_Return) - before > 5,
                 qPrintable(QString::number(XKeys::Presses(Qt::Key_Return) - before)));
        QVERIFY(open);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
        QCOMPARE(keysOf(f), QStringList());
        QCOMPARE(activeBill(), f);
    }

    void newBillStartsInItsFirstBox_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("box");
        // Purchase and sales bills: the partner.
        for (const char* c : {"CGDD", "CGRK", "CGTH", "STRK"})
            QTest::newRow(c) << c << "Gysname";
        for (const char* c : {"XSDD", "XSCK", "XSTH", "WTDX"})
            QTest::newRow(c) << c << "khname";
        // Warehouse bills: the supplier where they have one, else the date.
        for (const char* c : {"QTRK", "QTCK"})
            QTest::newRow(c) << c << "Gysname";
        for (const char* c : {"CKDB", "CKPD", "SPTJ", "ZZCX", "SCLL", "CPRK"})
            QTest::newRow(c) << c << "BillDate";
        // Funds bills: the partner, else the account.
        for (const char* c : {"CGFK", "QTFK", "YFTZ"})
            QTest::newRow(c) << c << "Gysname";
        for (const char* c : {"XSSK", "QTSK", "ZJHX", "YSTZ"})
            QTest::newRow(c) << c << "khname";
        for (const char* c : {"ZJDB", "FARE", "ZJTZ"})
            QTest::newRow(c) << c << "bankname";
    }

    // Where the cursor stands in a new bill of each kind, as the README
    // tells the clerk; a goods bill's grid holds an empty line with its
    // goods cell current, a funds bill's grid starts empty.
    void newBillStartsInItsFirstBox()
    {
        QFETCH(QString, code);
        QFETCH(QString, box);
        OpenBillByType(code, QString(), false);
        auto* f = qobject_cast<TBasemdibillfrm*>(activeBill());
        QVERIFY(f);
        QVERIFY(Clerk::Show(f));
        QCOMPARE(f->BillMode, BillMode::Add);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), box);
        QVERIFY(f->isAncestorOf(focus));
        if (auto* goods = qobject_cast<TBasemdibillywfrm*>(f)) {
            QCOMPARE(goods->ADOList->RecordCount(), 1);
            QCOMPARE(Clerk::CurrentField(goods->DBGridEh1).toLower(), QStringLiteral("goodsnum"));
        } else if (auto* funds = qobject_cast<TBasemdibillcwfrm*>(f); funds && funds->ADOList) {
            QCOMPARE(funds->ADOList->RecordCount(), 0);
        }
    }

    // A delivery paid from the member card HY0001 (password 1234): the
    // box 使用储值余额结算 ticked last, Ctrl+S, the password, Enter. The
    // sales window stays in front with the keyboard: F9 approves the bill.
    void cardPaymentKeepsTheSalesWindow()
    {
        const double stored =
            ScalarOn(main(), QStringLiteral("SELECT Czsum FROM Z_Member WHERE Cardnum = 'HY0001'"))
                .toDouble();
        TBasemdibillywfrm* f = open(QStringLiteral("XSCK"));
        QVERIFY(f);
        auto* m = qobject_cast<SalesMemberBill*>(f);
        QVERIFY(m);
        Clerk::TypeInto(f->khname, QStringLiteral("KH00003"), true);
        QCOMPARE(f->CurKhnum, QStringLiteral("KH00003"));
        QVERIFY(m->Czsumlab->isVisible());
        Clerk::TypeInto(f->ckname, QStringLiteral("CK00001"), true);
        QCOMPARE(f->CurCknum, QStringLiteral("CK00001"));
        QVERIFY(Clerk::TabTo(f->DBGridEh1));
        QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("GS00002"),
                                  {{QStringLiteral("Quantity"), QStringLiteral("10")},
                                   {QStringLiteral("Price"), QStringLiteral("3.5")}}));
        Clerk::TypeInto(f->sfksum, QStringLiteral("35"));
        QVERIFY(Clerk::TabTo(m->IsCzGet));
        XKeys::Tap(Qt::Key_Space);
        QVERIFY(m->IsCzGet->isChecked());
        QCOMPARE(QApplication::focusWidget(), m->IsCzGet);

        // The password dialog runs with exec(), and nothing but the window
        // manager gives the keyboard back afterwards.
        Clerk::RunDialogsModal(true);
        bool asked = false;
        Clerk::OnNextDialog([&asked](QDialog& d) {
            asked = d.objectName() == QLatin1String("TCheckCardPswfrm");
            XKeys::Type(QStringLiteral("1234"));
            XKeys::Send(Qt::Key_Return);
        });
        XKeys::Tap(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(f->BillMode, BillMode::Browse);
        QVERIFY(asked);
        QVERIFY(!f->CurBillnum.isEmpty());
        // The window manager gives the keyboard back after the dialog.
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        XKeys::Tap(Qt::Key_F9);
        QTRY_COMPARE(f->BillIsSh, 1);
        QCOMPARE(activeBill(), f);
        QCOMPARE(
            ScalarOn(main(), QStringLiteral("SELECT Czsum FROM Z_Member WHERE Cardnum = 'HY0001'"))
                .toDouble(),
            stored - 35);
    }

    void closingBringsBackTheWindowBefore_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("关闭 clicked") << "button";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("the frame's × clicked") << "frame";
        QTest::newRow("Ctrl+F4") << "ctrl+f4";
    }

    // Over the sales window four report windows, opened one after the
    // other: 即时库存, 单据查询中心, 费用支出汇总, 商品销售汇总. Closed one
    // after the other, all the same way, each brings back the window that
    // was in front before it, with the keyboard; the sales window, closed
    // last, brings back the navigation page.
    void closingBringsBackTheWindowBefore()
    {
        QFETCH(QString, how);
        QCOMPARE(area()->subWindowList().size(), 1);
        QCOMPARE(activeBill(), frame->NavPanel());
        TBasemdibillywfrm* sales = open(QStringLiteral("XSCK"));
        QVERIFY(sales);
        QList<QPointer<QWidget>> shown{frame->NavPanel(), sales};
        const Reports::ConditionSet conds = Reports::DefaultConditions(QDate::currentDate());
        for (const char* key : {"ck_jsstock", "bill_alllist", "zj_farehz", "xs_outhz"}) {
            TBaseMdifindGofrm* w = OpenReportList(QLatin1String(key), conds);
            QVERIFY2(w, key);
            QVERIFY(Clerk::Show(w));
            QTRY_COMPARE(activeBill(), w);
            w->DBGridEh1->setFocus();
            shown << w;
        }
        // The keys go where the window manager has put the keyboard: the
        // main window, once it has given it the keyboard.
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));

        while (shown.size() > 1) {
            QWidget* top = shown.takeLast();
            QVERIFY(top);
            const QString caption = top->windowTitle();
            QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(top->parentWidget());
            QVERIFY(sub);
            QCOMPARE(activeBill(), top);
            auto* report = qobject_cast<TBaseMdifindGofrm*>(top);
            QToolButton* closeButton = report ? report->Bclose : sales->Bclose;
            if (how == QLatin1String("button") || (how == QLatin1String("escape") && !report)) {
                // A bill keeps Esc for its boxes: its 关闭 closes it.
                QVERIFY(closeButton->isVisible());
                XKeys::Click(closeButton->mapToGlobal(closeButton->rect().center()));
            } else if (how == QLatin1String("escape")) {
                XKeys::Tap(Qt::Key_Escape);
            } else if (how == QLatin1String("frame")) {
                // 单据查询中心 and 即时库存 take the same place: the second
                // × is clicked where the pointer rests after the first.
                const QPoint x = closeButtonOf(sub);
                QVERIFY(!x.isNull());
                XKeys::Click(x);
            } else {
                XKeys::Tap(Qt::Key_F4, Qt::ControlModifier);
            }
            QTRY_VERIFY2(!sub, qPrintable(caption + QStringLiteral(" stayed open")));
            QWidget* before = shown.last();
            QVERIFY(before);
            QTRY_VERIFY2(activeBill() == before,
                         qPrintable(QStringLiteral("closing %1 brought %2 forward, not %3")
                                        .arg(caption, activeCaption(), before->windowTitle())));
            // The keyboard went with it (to the frame of a page without
            // boxes).
            QWidget* beforeFrame = before->parentWidget();
            QTRY_VERIFY2(QApplication::focusWidget() &&
                             (QApplication::focusWidget() == beforeFrame ||
                              beforeFrame->isAncestorOf(QApplication::focusWidget())),
                         qPrintable(caption));
            // And stays there once the window manager has given the main
            // window the keyboard again.
            QVERIFY(XKeys::WaitForKeyboard(frame.get()));
            QCOMPARE(activeBill(), before);
        }
    }

    // The navigation page called to the front over the sales window
    // ("导航图"), then a report opened: closing the report brings back the
    // navigation page, the window in front before it.
    void closingBringsBackTheNavigationPageInFrontBefore()
    {
        TBasemdibillywfrm* sales = open(QStringLiteral("XSCK"));
        QVERIFY(sales);
        frame->MenuAction(QStringLiteral("N13"))->trigger();
        QTRY_COMPARE(activeBill(), frame->NavPanel());
        TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("ck_jsstock"),
                                              Reports::DefaultConditions(QDate::currentDate()));
        QVERIFY(w);
        QVERIFY(Clerk::Show(w));
        QTRY_COMPARE(activeBill(), w);
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        XKeys::Tap(Qt::Key_Escape);
        QTRY_VERIFY(!ReportWindow(QStringLiteral("ck_jsstock")));
        QTRY_VERIFY2(activeBill() == frame->NavPanel(), qPrintable(activeCaption()));
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        QCOMPARE(activeBill(), frame->NavPanel());
        QVERIFY(sales->isVisible());
    }

    void billInFrontTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("behind"); // a saved bill shown, every box disabled
        QTest::addColumn<QString>("item");   // its menu item
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("key");
        QTest::newRow("付款单 behind 核销单 closed by Ctrl+F4: Ctrl+F4") << "CGFK"
                                                                         << "N56"
                                                                         << "ZJHX"
                                                                         << "close"
                                                                         << "ctrl+f4";
        QTest::newRow("费用支出单 behind 收款单 closed by Ctrl+F4: Ctrl+N") << "FARE"
                                                                            << "N58"
                                                                            << "XSSK"
                                                                            << "close"
                                                                            << "ctrl+n";
        QTest::newRow("销售出库单 behind 付款单 closed by Ctrl+F4: Ctrl+N") << "XSCK"
                                                                            << ""
                                                                            << "CGFK"
                                                                            << "close"
                                                                            << "ctrl+n";
        QTest::newRow("付款单's title clicked: Ctrl+F4") << "CGFK"
                                                         << "N56"
                                                         << "ZJHX"
                                                         << "title"
                                                         << "ctrl+f4";
        QTest::newRow("费用支出单's title clicked: Ctrl+N") << "FARE"
                                                            << "N58"
                                                            << "XSSK"
                                                            << "title"
                                                            << "ctrl+n";
        QTest::newRow("付款单 from the menu: Ctrl+F4") << "CGFK"
                                                       << "N56"
                                                       << "ZJHX"
                                                       << "menu"
                                                       << "ctrl+f4";
        QTest::newRow("费用支出单 from the menu: Ctrl+N") << "FARE"
                                                          << "N58"
                                                          << "XSSK"
                                                          << "menu"
                                                          << "ctrl+n";
    }

    // A bill window showing a saved bill (前单 clicked: every box disabled)
    // behind another bill window comes to the front again: the bill in
    // front closed by Ctrl+F4, the title of the one behind clicked, or its
    // menu item chosen. It takes the keyboard at once: Ctrl+F4 closes it,
    // Ctrl+N starts a new bill in it.
    void billInFrontTakesTheKeyboard()
    {
        QFETCH(QString, behind);
        QFETCH(QString, item);
        QFETCH(QString, front);
        QFETCH(QString, how);
        QFETCH(QString, key);
        OpenBillByType(behind, QString(), false);
        QPointer<TBasemdibillfrm> back = qobject_cast<TBasemdibillfrm*>(activeBill());
        QVERIFY(back);
        QVERIFY(Clerk::Show(back));
        XKeys::Click(back->Btup->mapToGlobal(back->Btup->rect().center()));
        QTRY_COMPARE(back->BillMode, BillMode::Browse);
        QVERIFY(!back->CurBillnum.isEmpty());
        QVERIFY(!back->BillDate->isEnabled());
        QPointer<QMdiSubWindow> backSub = qobject_cast<QMdiSubWindow*>(back->parentWidget());
        QVERIFY(backSub);

        OpenBillByType(front, QString(), false);
        auto* over = qobject_cast<TBasemdibillfrm*>(activeBill());
        QVERIFY(over && over != back);
        QVERIFY(Clerk::Show(over));
        QTRY_COMPARE(activeBill(), over);
        QPointer<QMdiSubWindow> overSub = qobject_cast<QMdiSubWindow*>(over->parentWidget());
        QVERIFY(overSub);
        // The keys go where the window manager has put the keyboard: the
        // main window, once it has given it the keyboard.
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));

        if (how == QLatin1String("close")) {
            XKeys::Tap(Qt::Key_F4, Qt::ControlModifier);
            QTRY_VERIFY2(!overSub, qPrintable(activeCaption()));
        } else if (how == QLatin1String("title")) {
            // The window in front lowered a little, so that the title of
            // the one behind shows above it.
            QStyleOptionTitleBar opt;
            opt.initFrom(backSub);
            const int title =
                backSub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, backSub);
            overSub->move(0, 3 * title);
            XKeys::Click(backSub->mapToGlobal(QPoint(backSub->width() / 3, title / 2)));
        } else {
            QAction* entry = frame->MenuAction(item);
            QVERIFY(entry);
            QMenu* menu = nullptr;
            for (QObject* o : entry->associatedObjects())
                if (auto* m = qobject_cast<QMenu*>(o))
                    menu = m;
            QVERIFY(menu);
            QMenuBar* bar = frame->menuBar();
            const QRect top = bar->actionGeometry(menu->menuAction());
            QVERIFY(top.isValid());
            XKeys::Click(bar->mapToGlobal(top.center()));
            // The menu's own window is on the screen where the click goes.
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            XKeys::Click(menu->mapToGlobal(menu->actionGeometry(entry).center()));
            QTRY_VERIFY(!menu->isVisible());
        }
        QTRY_VERIFY2(activeBill() == back, qPrintable(activeCaption()));
        // The window manager gives the main window the keyboard after a
        // close or a click.
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        QCOMPARE(back->BillMode, BillMode::Browse);

        if (key == QLatin1String("ctrl+f4")) {
            const QString caption = back->windowTitle();
            XKeys::Tap(Qt::Key_F4, Qt::ControlModifier);
            QTRY_VERIFY2(!backSub, qPrintable(QStringLiteral("%1 stayed open, the keyboard at %2")
                                                  .arg(caption, focusName())));
        } else {
            XKeys::Tap(Qt::Key_N, Qt::ControlModifier);
            QTRY_VERIFY2(
                back->BillMode == BillMode::Add,
                qPrintable(QStringLiteral("no new bill, the keyboard at %1").arg(focusName())));
            QCOMPARE(activeBill(), back);
        }
    }

    void enterMovesAlongAFundsBillsLines_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("key");    // the field the picker fills
        QTest::addColumn<QString>("amount"); // the amount the clerk types
        QTest::newRow("付款单") << "CGFK"
                                << "DBGridEh1"
                                << "Oldbillnum"
                                << "ThisPay";
        QTest::newRow("收款单") << "XSSK"
                                << "DBGridEh1"
                                << "Oldbillnum"
                                << "ThisGet";
        QTest::newRow("核销单's advances") << "ZJHX"
                                           << "DBGridMain"
                                           << "Oldbillnum"
                                           << "ThisHx";
        QTest::newRow("核销单's dues") << "ZJHX"
                                       << "DBGridEh1"
                                       << "Oldbillnum"
                                       << "ThisHx";
        QTest::newRow("费用单") << "FARE"
                                << "DBGridEh1"
                                << "Fareitems"
                                << "Unitsum";
        QTest::newRow("其他收款单") << "QTSK"
                                    << "DBGridEh1"
                                    << "Getitems"
                                    << "Unitsum";
        QTest::newRow("其他付款单") << "QTFK"
                                    << "DBGridEh1"
                                    << "Payitems"
                                    << "Unitsum";
    }

    // In a funds bill's lines Enter opens the picker in the empty grid;
    // closed with nothing chosen, it leaves the grid on its new line's cell,
    // and the next Enter asks again and takes the first row. The line's
    // amount clicked and typed, Enter goes on to 备注 and from there to a new
    // line, whose source bill or item Enter asks for, again and again.
    void enterMovesAlongAFundsBillsLines()
    {
        QFETCH(QString, code);
        QFETCH(QString, grid);
        QFETCH(QString, key);
        QFETCH(QString, amount);
        if (code == QLatin1String("QTSK") || code == QLatin1String("QTFK"))
            QVERIFY(haveIncomeAndPaymentItems());
        TBasemdibillcwfrm* f = openFunds(code);
        QVERIFY(f);
        auto* g = f->findChild<DbGrid*>(grid);
        QVERIFY(g);
        const QString partner = f->PartnerCode();
        if (code == QLatin1String("ZJHX") && g == f->DBGridEh1)
            QVERIFY2(!Engine::OpenItems(main(), Engine::OpenMode::YSK, partner).empty(),
                     qPrintable(partner));
        QVERIFY(Clerk::TabTo(g));
        QCOMPARE(g->dataSet()->RecordCount(), 0);
        QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        Clerk::RunDialogsModal(true);
        // The grid has the keyboard, with the cell `field` of line `row`
        // current.
        const auto at = [g](int row, const QString& field) {
            QWidget* focus = QApplication::focusWidget();
            const bool inGrid = focus && (focus == g || g->isAncestorOf(focus));
            return QStringLiteral("%1 %2 %3")
                       .arg(inGrid ? QStringLiteral("grid") : focusName())
                       .arg(g->CurrentRecord())
                       .arg(Clerk::CurrentField(g).toLower())
                       .compare(QStringLiteral("grid %1 %2").arg(row).arg(field.toLower())) == 0;
        };
        const auto where = [g] {
            return QStringLiteral("keyboard at %1, line %2, cell %3")
                .arg(focusName())
                .arg(g->CurrentRecord())
                .arg(Clerk::CurrentField(g));
        };
        // The dialog the grid's Enter opens next: closed by Esc with nothing
        // chosen, or its first row taken (the source picker's first bill
        // ticked by Space).
        int pickers = 0;
        const auto picker = [&pickers](bool choose) {
            Clerk::OnNextDialog([&pickers, choose](QDialog& d) {
                ++pickers;
                if (!choose) {
                    XKeys::Send(Qt::Key_Escape);
                    return;
                }
                if (qobject_cast<TSel_headbillfrm*>(&d))
                    XKeys::Tap(Qt::Key_Space);
                // Enter until one closes it (from a find box to the list
                // first), each once the one before has done its work: the
                // dialog has gone, or the key's release has reached it (a
                // shortcut may take the press).
                for (int i = 0; i < 3 && d.isVisible(); ++i) {
                    const int released = XKeys::Releases(Qt::Key_Return);
                    XKeys::Send(Qt::Key_Return);
                    QVERIFY(QTest::qWaitFor([&d, released] {
                        return !d.isVisible() || XKeys::Releases(Qt::Key_Return) > released;
                    }));
                }
            });
        };
        // After a dialog, the window manager gives the keyboard back.
        const auto settle = [this] {
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QVERIFY(XKeys::WaitForKeyboard(frame.get()));
        };

        // Enter in the empty grid: a line and its picker, closed with
        // nothing chosen; the next Enter asks again and takes the first row.
        picker(false);
        XKeys::Enter();
        settle();
        QCOMPARE(pickers, 1);
        QVERIFY2(at(0, key), qPrintable(where()));
        picker(true);
        XKeys::Enter();
        settle();
        QCOMPARE(pickers, 2);
        QCOMPARE(g->dataSet()->RecordCount(), 1);
        const QString first = g->dataSet()->Value(0, key).toString().trimmed();
        QVERIFY(!first.isEmpty());

        // The amount clicked, typed, Enter: on to 备注, then to a new line.
        const int col = g->ColumnByField(amount);
        QVERIFY(col >= 0);
        const QRect cell = g->visualRect(g->model()->index(0, col));
        QVERIFY(cell.isValid());
        XKeys::Click(g->viewport()->mapToGlobal(cell.center()));
        QTRY_VERIFY2(at(0, amount), qPrintable(where()));
        XKeys::Type(QStringLiteral("1"));
        XKeys::Enter();
        QTRY_VERIFY2(at(0, QStringLiteral("Rem")), qPrintable(where()));
        QCOMPARE(g->dataSet()->Value(0, amount).toDouble(), 1.0);
        XKeys::Enter();
        QTRY_VERIFY2(at(1, key), qPrintable(where()));
        QCOMPARE(g->dataSet()->RecordCount(), 2);

        // Enter in the new line's empty key cell asks; nothing chosen, twice.
        for (int i = 3; i <= 4; ++i) {
            picker(false);
            XKeys::Enter();
            settle();
            QCOMPARE(pickers, i);
            QVERIFY2(at(1, key), qPrintable(where()));
        }
        QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
        QCOMPARE(g->dataSet()->RecordCount(), 2);
        QCOMPARE(g->dataSet()->Value(0, key).toString().trimmed(), first);
        QCOMPARE(activeBill(), f);
    }

private:
    // The widget that has the keyboard, for messages.
    static QString focusName()
    {
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return QStringLiteral("(none)");
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    }

    // The sample company keeps no income or payment items: one of each.
    bool haveIncomeAndPaymentItems()
    {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM Z_OthIO WHERE Othiotypenum = ?");
        for (int kind : {0, 1}) {
            if (ScalarOn(main(), sql, {kind}).toInt() > 0)
                continue;
            if (!ExecSqlOn(
                    main(),
                    QStringLiteral("INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname, "
                                   "py) VALUES (?, ?, ?, ?)"),
                    {kind, kind == 0 ? QStringLiteral("收入") : QStringLiteral("支出"),
                     kind == 0 ? QStringLiteral("租金") : QStringLiteral("罚款"),
                     kind == 0 ? QStringLiteral("ZJ") : QStringLiteral("FK")}))
                return false;
        }
        return true;
    }
};

XKEYS_TEST_MAIN(TestX11Clerk)
#include "tst_x11clerk.moc"
