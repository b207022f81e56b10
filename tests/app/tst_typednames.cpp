// Names and codes as the windows show them: a name typed with markup in it
// ("<b>x</b>", "<img src=…>", "&amp;") is shown as typed, in the labels
// that show it and in their tooltips, never read as rich text; a name of
// any length leaves the dialog that shows it the size it has with a short
// one, so that its buttons stay where the clerk reaches them.
#include "AppFixture.h"
#include "BillShop.h"
#include "CardInfo.h"
#include "CardOp.h"
#include "CategoryForms.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DialogExec.h"
#include "ElidedLabel.h"
#include "Engine.h"
#include "FundsBills.h"
#include "FundsLines.h"
#include "GridDesignsAll.h"
#include "MainFrm.h"
#include "MemberOps.h"
#include "PickerForms.h"
#include "PubState.h"
#include "QcGoodsForms.h"
#include "QtOperatorUi.h"
#include "ScriptedUi.h"
#include "Sel_HeadBill.h"
#include "SysUserForms.h"
#include "TestDb.h"
#include "TradeBills.h"
#include "TradeWindows.h"
#include "WarehouseBills.h"
#include "Watchdog.h"

#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <memory>

namespace {

// What one place shows of a name: the text it means to show (the name in
// its fixed words), the text as drawn and the tooltip as drawn, and the
// size of the dialog it shows them in (none in a window that is not a
// dialog, or in a dialog that grows with its text, as a message box does).
// A chart shortens a long label and has no tooltip to show the whole.
struct Seen
{
    QString meant, shown, tip;
    bool tips = true;
    QSize dialog;
};

Seen OfLabel(QLabel* label, const QString& meant)
{
    const auto* dialog = qobject_cast<const QDialog*>(label->window());
    return {meant, Clerk::ShownText(label), Clerk::ShownToolTip(label), true,
            dialog ? dialog->size() : QSize()};
}

// A text drawn shortened: its start and its end (around "…" or "...") as
// in the whole text.
bool Shortened(const QString& shown, const QString& whole)
{
    for (const QString& mark : {QStringLiteral("…"), QStringLiteral("...")}) {
        const qsizetype at = shown.lastIndexOf(mark);
        if (at < 0)
            continue;
        const QString start = shown.left(at), end = shown.mid(at + mark.size());
        if (!start.isEmpty() && whole.startsWith(start) && whole.endsWith(end) &&
            start.size() + end.size() < whole.size())
            return true;
    }
    return false;
}

// The opening-stock list's row of the goods A1 in the main warehouse, from
// which its entries open.
void OpeningStockRow(DataSet& list)
{
    list.OpenMemory({"Goodsnum", "Cknum", "Ckname", "Firquantity", "Firprice", "Firsum"});
    list.AppendRow({"A1", "CK1", "总仓", 0, 0, 0});
}

// The main window's status bar: the account set's panel or the operator's.
Seen StatusBarPanel(bool accountSet, const QString& meant)
{
    client::TMainFrm w;
    w.resize(1024, 700);
    if (!Clerk::Show(&w) || !RunAction([&w] { w.FormShow(); }))
        return {};
    return OfLabel(accountSet ? w.sbrZt : w.sbrUser, meant);
}

// The sales ranking's chart of one goods, as a pie or as bars: its one
// label that is not a number (the slice's, or the category under the bar;
// the value axis shows numbers).
Seen RankingChartLabel(const QString& name, bool bars)
{
    DataSet rows;
    rows.OpenMemory({"goodsnum", "Goodsname", "xsQuan", "xssum", "lrsum"});
    rows.AppendRow({"A1", name, 30, 100, 40});
    Seen seen{bars ? name : name + QStringLiteral(" 100.0%"), {}, {}, false, {}};
    Clerk::OnNextDialog([&](QDialog& d) {
        seen.dialog = d.size();
        if (bars) {
            d.findChild<QComboBox*>(QStringLiteral("cb1"))->setFocus();
            Clerk::Key(Qt::Key_Down);
        }
        auto* view = d.findChild<QChartView*>(QStringLiteral("dbtx"));
        QCoreApplication::processEvents();
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
                text && text->isVisible() && !text->toPlainText().isEmpty()) {
                bool number = false;
                text->toPlainText().toDouble(&number);
                if (!number)
                    seen.shown = text->toPlainText();
            }
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    ShowRankChart(rows, 0);
    return seen;
}

} // namespace

class TestTypedNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;

    QSqlDatabase main() const { return db->dm->ADOConnMain; }
    void exec(const QString& sql, const Binds& binds = {})
    {
        QVERIFY2(ExecSqlOn(main(), sql, binds), qPrintable(sql));
    }

    // Every name the places show becomes `name`: the customer and the
    // supplier, the member's card number and card type, the goods category
    // and unit, the operator and the account set.
    void nameEverything(const QString& name)
    {
        exec(QStringLiteral("UPDATE Z_Kh SET khname = ? WHERE khnum = 'KH1'"), {name});
        exec(QStringLiteral("UPDATE Z_Gys SET gysname = ? WHERE gysnum = 'SP1'"), {name});
        exec(QStringLiteral("UPDATE Z_Member SET Cardnum = ?, Membertype = ?"), {name, name});
        exec(QStringLiteral("UPDATE Z_Sort SET Sortname = ? WHERE Modname = 'GS' AND Sortnum = "
                            "'01'"),
             {name});
        exec(QStringLiteral("UPDATE Z_Goods SET Units = ? WHERE Goodsnum = 'A1'"), {name});
        PubState.Username = name;
        PubState.UserMod = 0;
        PubState.UserModname = QStringLiteral("系统管理员");
        PubState.ZtAcctname = name;
    }

    // A new sales delivery to the customer, chosen by its initials as a
    // clerk chooses it.
    TBill_GoodsOutfrm* deliveryToTheCustomer()
    {
        TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
        if (!f || !Clerk::Show(f))
            return nullptr;
        Clerk::TypeInto(f->khname, QStringLiteral("YKH"), true);
        return f->CurKhnum == QLatin1String("KH1") ? f : nullptr;
    }

    // A source-bill picker (调用订单, 调用委托, …) as a new bill opens it: the
    // bill's window and sub-type, the partner's box and initials, the
    // picker's caption and the words before the partner's name.
    struct SourceRoute
    {
        const char* place;
        std::function<TBasemdibillywfrm*()> open;
        int subtype;
        QLineEdit* TBasemdibillfrm::*box;
        const char* initials;
        const char* caption;
        const char* partner;
    };

    // The picker of the route, opened for the partner typed into the bill
    // by its initials: the partner above the bills.
    static Seen sourcePicker(const SourceRoute& r, const QString& name)
    {
        Seen seen;
        TBasemdibillywfrm* f = r.open();
        if (!f || !Clerk::Show(f))
            return seen;
        if (r.subtype > 0) {
            // The sub-type box stands before the partner: Shift+Tab back to it.
            for (int i = 0; i < 10 && Clerk::Focused() != f->billtype; ++i)
                Clerk::Key(Qt::Key_Backtab, Qt::ShiftModifier);
            for (int i = 0; i < r.subtype && Clerk::Focused() == f->billtype; ++i)
                Clerk::Key(Qt::Key_Down);
            if (f->Subtype() != r.subtype)
                return seen;
        }
        Clerk::TypeInto(f->*r.box, QString::fromUtf8(r.initials), true);
        if ((f->CurGysnum + f->CurKhnum).isEmpty())
            return seen;
        Clerk::OnNextDialog([&](QDialog& d) {
            auto* p = qobject_cast<TSel_Oldbillfrm*>(&d);
            if (p && p->windowTitle() == QString::fromUtf8(r.caption))
                seen = OfLabel(p->Label3, QString::fromUtf8(r.partner) + name);
            if (p)
                Clerk::Click(p->Btclose);
        });
        Clerk::Click(f->btSeldd);
        return seen;
    }

    // The place as it shows `name`; the bill windows it opened are closed
    // again.
    Seen open(int place, const QString& name)
    {
        nameEverything(name);
        if (QTest::currentTestFailed())
            return {};
        const Seen seen = places().at(place).second(*this, name);
        CloseBillWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return seen;
    }

    // The places, each opened as the clerk meets it with the name in it.
    using Place = std::function<Seen(TestTypedNames&, const QString& name)>;
    static const QList<QPair<const char*, Place>>& places();
    static QPair<const char*, Place> sourcePickerPlace(const SourceRoute& r)
    {
        return {r.place,
                [r](TestTypedNames&, const QString& name) { return sourcePicker(r, name); }};
    }

private slots:
    void initTestCase()
    {
        Watchdog::Pause pause;
        // The functions first: the account set's connection opens with them.
        Engine::InstallSqlFunctions();
        db = std::make_unique<TestDb>();
        ui = std::make_unique<ScriptedUi>();
        RegisterAllGridDesigns();
        RegisterTradeBillWindows();
        RegisterWarehouseBillWindows();
        RegisterFundsBillWindows();
        SeedBillShop(main());
        if (QTest::currentTestFailed())
            return;
        exec(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES "
                            "('GS', '01', '五金', '00', 1)"));
        QVERIFY(DmFrm->OpenOptions());
        DmFrm->ADOSysCF.Set(WsOpt::Mrcknum, QStringLiteral("CK1"));
        DmFrm->ADOSysCF.Set(WsOpt::Mrckname, QStringLiteral("总仓"));
        QVERIFY(DmFrm->ADOSysCF.Post());
        // A stored-value card with 100 on it for the customer.
        const Members::Outcome type = Members::SaveCardType(
            main(), {{"Membertype", "会员卡"}, {"IsCZ", 1}}, {}, {}, QStringLiteral("Admin"));
        QVERIFY2(type.ok, qPrintable(type.message));
        Members::Money m;
        m.received = 100;
        m.credited = 100;
        m.banknum = QStringLiteral("BK1");
        m.bankname = QStringLiteral("基本户");
        const Members::Outcome card =
            Members::IssueCard(main(),
                               {{"Cardnum", "C1"},
                                {"Membertypenum", type.billnum.toInt()},
                                {"Hyname", "张三"},
                                {"Linkkhnum", "KH1"},
                                {"Linkkhname", "乙客户"}},
                               m, QStringLiteral("123"), QStringLiteral("Admin"));
        QVERIFY2(card.ok, qPrintable(card.message));
        AppFixture::WriteSettings(*db, QString::number(db->acctnum), db->dbname, db->acctName);
    }

    void cleanup()
    {
        QToolTip::hideText();
        CloseBillWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
        Clerk::ResetDialogs();
        ui->clear();
    }

    void cleanupTestCase()
    {
        ui.reset();
        db.reset();
    }

    void shownAsTyped_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("name");
        const QList<QPair<const char*, QString>> names = {
            {"bold tags", QStringLiteral("<b>x</b>")},
            {"image", QStringLiteral("<img src=/tmp/x.png>")},
            {"entity", QStringLiteral("&amp;")},
            {"escaped tag", QStringLiteral("&lt;i&gt;y")},
            {"spaces", QStringLiteral("甲  <u>乙</u>")},
            {"long with markup",
             QStringLiteral("<b>BOLD</b>") + QStringLiteral("长").repeated(100)},
            {"300 characters", QStringLiteral("华东\"长江\"贸易'联合'有限公司").repeated(20)},
        };
        for (int p = 0; p < places().size(); ++p)
            for (const auto& [label, name] : names)
                QTest::addRow("%s, %s", places().at(p).first, label) << p << name;
    }

    // The place shows the name in its fixed words as typed, or shortened
    // with its start and end as typed and the whole in its tooltip, in a
    // dialog of the size it has with a short name.
    void shownAsTyped()
    {
        QFETCH(int, place);
        QFETCH(QString, name);
        const Seen usual = open(place, QStringLiteral("甲"));
        const Seen seen = open(place, name);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!seen.meant.isEmpty(), "the place never came up");
        QVERIFY2(!usual.meant.isEmpty(), "the place never came up with a short name");
        QCOMPARE(seen.dialog, usual.dialog);
        if (seen.shown == seen.meant) {
            QVERIFY2(seen.tip.isEmpty() || seen.tip == seen.meant, qPrintable(seen.tip));
        } else {
            QVERIFY2(
                Shortened(seen.shown, seen.meant),
                qPrintable(QStringLiteral("shown \"%1\" for \"%2\"").arg(seen.shown, seen.meant)));
            if (seen.tips)
                QCOMPARE(seen.tip, seen.meant);
        }
    }
};

const QList<QPair<const char*, TestTypedNames::Place>>& TestTypedNames::places()
{
    static const QList<QPair<const char*, Place>> all = {
        // 选源单 of a receipt: the customer and the count.
        {"open bills picker",
         [](TestTypedNames&, const QString& name) {
             DataSet lines;
             FundsLineCalc calc(lines, FundsRules(QStringLiteral("XSSK")));
             calc.Open();
             TSel_headbillfrm p(calc, QStringLiteral("KH1"), name, QStringLiteral("XSSK"),
                                Engine::OpenMode::YUSK);
             if (!Clerk::Show(&p))
                 return Seen{};
             return OfLabel(p.Label1,
                            QStringLiteral("客户：") + name + QStringLiteral(" 无预收单据"));
         }},
        // 选源单 of a receipt, as the clerk opens it from the bill.
        {"receipt's source bill picker",
         [](TestTypedNames&, const QString& name) {
             Seen seen;
             TBill_ZjGetfrm* f = ShowBillZjGet(QStringLiteral("test"));
             if (!f || !Clerk::Show(f))
                 return seen;
             Clerk::TypeInto(f->khname, QStringLiteral("YKH"), true);
             if (f->PartnerCode() != QLatin1String("KH1"))
                 return seen;
             Clerk::OnNextDialog([&](QDialog& d) {
                 auto* p = qobject_cast<TSel_headbillfrm*>(&d);
                 if (!p)
                     return;
                 seen = OfLabel(p->Label1,
                                QStringLiteral("客户：") + name + QStringLiteral(" 无应收单据"));
                 Clerk::Click(p->Btclose);
             });
             Clerk::Click(f->btre);
             return seen;
         }},
        {"bill maker",
         [](TestTypedNames&, const QString& name) {
             TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
             if (!f || !Clerk::Show(f))
                 return Seen{};
             return OfLabel(f->czy, name);
         }},
        {"member card of a sale",
         [](TestTypedNames& t, const QString& name) {
             TBill_GoodsOutfrm* f = t.deliveryToTheCustomer();
             if (!f)
                 return Seen{};
             return OfLabel(f->Czsumlab, QStringLiteral("会员卡号：") + name +
                                             QStringLiteral(",储值余额：100.00,状态：正常"));
         }},
        {"card type of a card operation",
         [](TestTypedNames&, const QString& name) {
             TZ_MemberEditfrm f(QStringLiteral("gs"), name, 1);
             if (!Clerk::Show(&f))
                 return Seen{};
             return OfLabel(f.card->typeLabel, QStringLiteral("卡类型：") + name);
         }},
        {"status bar operator",
         [](TestTypedNames&, const QString& name) {
             return StatusBarPanel(false,
                                   QStringLiteral("用户：") + name + QStringLiteral("/系统管理员"));
         }},
        {"status bar account set",
         [](TestTypedNames&, const QString& name) {
             return StatusBarPanel(true, QStringLiteral("帐套：") + PubState.ZtAcctnum +
                                             QLatin1Char('/') + name +
                                             QStringLiteral("  期间：2024-01"));
         }},
        {"lock screen",
         [](TestTypedNames&, const QString& name) {
             TSys_waitfrm f;
             if (!Clerk::Show(&f))
                 return Seen{};
             return OfLabel(f.Label4,
                            QStringLiteral("当前用户：") + name + QStringLiteral("/系统管理员"));
         }},
        {"password change",
         [](TestTypedNames&, const QString& name) {
             TSys_UserPassfrm f;
             if (!Clerk::Show(&f))
                 return Seen{};
             return OfLabel(f.findChild<ElidedLabel*>(),
                            QStringLiteral("当前用户：") + name + QStringLiteral("/系统管理员"));
         }},
        {"parent category",
         [](TestTypedNames&, const QString& name) {
             TZ_Sortfrm f(EditKind::Add, QStringLiteral("GS"), QStringLiteral("00"),
                          QStringLiteral("01"), nullptr);
             if (!Clerk::Show(&f))
                 return Seen{};
             return OfLabel(f.parentLabel, QStringLiteral("上级类别：") + name);
         }},
        {"opening stock unit",
         [](TestTypedNames&, const QString& name) {
             DataSet list;
             OpeningStockRow(list);
             TQc_GoodsPJAddfrm f(&list, 0);
             if (!Clerk::Show(&f))
                 return Seen{};
             return OfLabel(f.units, name);
         }},
        // A batch-costed goods' batch line over its batch list (the set is
        // started, so the list's buttons are off: the line is opened here).
        {"opening stock batch unit",
         [](TestTypedNames&, const QString& name) {
             DataSet list;
             OpeningStockRow(list);
             TQc_GoodsOthHsAddfrm layers(&list, 0);
             TQc_GoodsOthHsINfrm f(&layers, EditKind::Add);
             return Clerk::Show(&f) ? OfLabel(f.units, name) : Seen{};
         }},
        // The sales ranking's chart: a slice's label and a bar's category.
        {"ranking pie",
         [](TestTypedNames&, const QString& name) { return RankingChartLabel(name, false); }},
        {"ranking bars",
         [](TestTypedNames&, const QString& name) { return RankingChartLabel(name, true); }},
        {"message box",
         [](TestTypedNames&, const QString& name) {
             const QString text = QStringLiteral("客户“") + name + QStringLiteral("”已停用！");
             const auto box =
                 NewMessageBox(QMessageBox::Information, QStringLiteral("提示信息"), text, nullptr);
             // A message box grows with its text, as it should.
             Seen seen = OfLabel(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")), text);
             seen.dialog = {};
             return seen;
         }},
        // 调用订单 of a delivery and of a purchase receipt, 调用委托 and 调用受托
        // of their consignment settlements, 调用原单 of goods lent coming back.
        sourcePickerPlace({"sales order picker",
                           [] { return ShowBillGoodsOut(QStringLiteral("test")); }, 0,
                           &TBasemdibillfrm::khname, "YKH", "销售订单选择", "客户："}),
        sourcePickerPlace({"purchase order picker",
                           [] { return ShowBillGoodsIn(QStringLiteral("test")); }, 0,
                           &TBasemdibillfrm::Gysname, "JGYS", "采购订单选择", "供应商："}),
        sourcePickerPlace({"consignment-out picker",
                           [] { return ShowBillGoodsOut(QStringLiteral("test")); }, 1,
                           &TBasemdibillfrm::khname, "YKH", "委托代销单选择", "客户："}),
        sourcePickerPlace({"consignment-in picker",
                           [] { return ShowBillGoodsIn(QStringLiteral("test")); }, 1,
                           &TBasemdibillfrm::Gysname, "JGYS", "受托入库单选择", "供应商："}),
        sourcePickerPlace({"lent goods picker",
                           [] { return ShowBillCkOthIn(QStringLiteral("test")); }, 3,
                           &TBasemdibillfrm::khname, "YKH", "其它出库单-借出商品选择", "客户："}),
    };
    return all;
}

QTEST_MAIN(TestTypedNames)
#include "tst_typednames.moc"
