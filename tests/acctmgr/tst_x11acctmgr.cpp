// The manager's dialogs on a real screen under a window manager: an account
// set's name of any length leaves each dialog the size it has with a short
// name, inside the screen, with its buttons where the mouse reaches them.
// Runs under Xvfb with openbox (scripts/test); skips without an X server.
#include "AcctDialogs.h"
#include "Clerk.h"
#include "DialogExec.h"
#include "ElidedLabel.h"
#include "MgrMain.h"
#include "MgrWorld.h"
#include "Watchdog.h"
#include "XKeys.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace dbacct;
using namespace acctadmin;

namespace {

// What the clerk saw of one dialog.
struct Seen
{
    QString title;
    QRect geometry;      // on the screen, without the window manager's frame
    QString label;       // the set's label as drawn ("当前账套：…")
    QString labelTip;    // its tooltip as drawn
    bool closed = false; // by a click on its close button
};

// The dialog that the toolbar button opens for the set of that name, chosen
// by a click on its row, closed by a click on its button `closeText`.
Seen openFromToolbar(const QString& acctName, const QString& action, const QString& closeText)
{
    Seen seen;
    ScriptedUi ui;
    TMainfrm m;
    m.resize(900, 600);
    if (!Clerk::Show(&m))
        return seen;
    QAbstractItemModel* rows = m.grid->model();
    for (int r = 0; r < rows->rowCount(); ++r)
        for (int c = 0; c < rows->columnCount(); ++c)
            if (rows->index(r, c).data().toString() == acctName) {
                const QRect cell = m.grid->visualRect(rows->index(r, c));
                XKeys::Click(m.grid->viewport()->mapToGlobal(cell.center()));
            }
    QToolBar* bar = m.findChild<QToolBar*>();
    QWidget* button = nullptr;
    for (QAction* a : bar ? bar->actions() : QList<QAction*>())
        if (a->text() == action)
            button = bar->widgetForAction(a);
    if (!button)
        return seen;
    Clerk::RunDialogsModal(true);
    Clerk::OnNextDialog([&](QDialog& d) {
        seen.title = d.windowTitle();
        // The window manager may add its frame a moment later: the
        // dialog's own rectangle is what its layout decides.
        seen.geometry = d.geometry();
        if (auto* l = d.findChild<ElidedLabel*>()) {
            seen.label = l->ShownText();
            seen.labelTip = Clerk::Rendered(l->toolTip());
        }
        for (auto* b : d.findChildren<QPushButton*>())
            if (b->text() == closeText && b->isVisible()) {
                XKeys::Click(b->mapToGlobal(b->rect().center()));
                break;
            }
        seen.closed = QTest::qWaitFor([&d] { return !d.isVisible(); });
    });
    XKeys::Click(button->mapToGlobal(button->rect().center()));
    Clerk::RunDialogsModal(false);
    return seen;
}

} // namespace

class TestX11AcctMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { XKEYS_READY(); }
    void cleanup()
    {
        Clerk::RunDialogsModal(false);
        QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
        Mgr::SetMgrDmFrm(nullptr);
    }
    void cleanupTestCase()
    {
        Clerk::ResetDialogs();
        SetDialogRunner({});
    }

    void longNameKeepsTheDialogsSize_data()
    {
        QTest::addColumn<QString>("action"); // the toolbar button
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("closeText");
        QTest::addColumn<QString>("prefix"); // of the set's label; empty: none
        QTest::newRow("backup") << "数据备份"
                                << "数据备份"
                                << "退出(&X)"
                                << "当前账套：";
        QTest::newRow("restore") << "数据恢复"
                                 << "数据恢复"
                                 << "退出(&X)"
                                 << "当前账套：";
        QTest::newRow("shrink") << "收缩数据"
                                << "数据压缩与修复"
                                << "退出"
                                << "当前账套：";
        QTest::newRow("rebuild") << "帐套重建"
                                 << "帐套重建"
                                 << "退出(&X)"
                                 << "所选帐套：";
        QTest::newRow("properties") << "帐套属性"
                                    << "帐套属性"
                                    << "取消"
                                    << "";
    }

    // The name as an administrator may type it in the properties: a few
    // hundred characters, quotes included.
    void longNameKeepsTheDialogsSize()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, closeText);
        QFETCH(QString, prefix);
        AcctWorld w;
        const QString longName = QStringLiteral("华东\"长江\"贸易'联合'有限公司").repeated(20);
        const AcctInfo shortSet = w.Create(Template::Empty, QStringLiteral("甲帐套"));
        const AcctInfo longSet = w.Create(Template::Empty, longName);
        UseWorld(w);

        const Seen usual = openFromToolbar(shortSet.AcctName, action, closeText);
        QCOMPARE(usual.title, title);
        QVERIFY(usual.closed);
        const Seen seen = openFromToolbar(longSet.AcctName, action, closeText);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.geometry.size(), usual.geometry.size());
        QVERIFY2(QApplication::primaryScreen()->availableGeometry().contains(seen.geometry),
                 qPrintable(QStringLiteral("%1 px wide").arg(seen.geometry.width())));
        // Closed by a click on its own button.
        QVERIFY(seen.closed);
        if (prefix.isEmpty())
            return;
        // The name shortened where the room ends, the whole in the tooltip.
        QVERIFY2(seen.label.startsWith(prefix), qPrintable(seen.label));
        QVERIFY2(seen.label.endsWith(QStringLiteral("…")), qPrintable(seen.label));
        QVERIFY(seen.labelTip.startsWith(prefix));
        QVERIFY(seen.labelTip.contains(longName));
    }
};

XKEYS_TEST_MAIN(TestX11AcctMgr)
#include "tst_x11acctmgr.moc"
