/*
 * Shows a modal list of the account sets in the server catalog and saves the one the operator
 * picks. The first show connects with the settings-file parameters, checks for the catalog table
 * and fills a five-column model; each row's number cell also carries the row's Autoid. Choosing a
 * row, by the Select button, a double-click or Enter in the grid, writes the database name, Autoid
 * and account name to the Stat section of the settings file and to PubState, and sets IsOk to 1,
 * which ShowLoginSeldb returns as its result.
 */
#include "LoginSeldb.h"

#include "Connection.h"
#include "Dialogs.h"
#include "Dm.h"
#include "IniFile.h"
#include "Login.h"
#include "LoginSupport.h"
#include "PubState.h"
#include "Schema.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace client {

namespace {
// Column positions in the model; the query's field order differs, so the fill loop maps each field
// to its column.
enum Col { ColNo, ColAcctname, ColDbname, ColState, ColCreate };
constexpr int kAutoidRole = Qt::UserRole + 1;

// Date and date-time values come out as yyyy-MM-dd; any other value keeps its first 10 characters
// of text, so a text timestamp loses its time part.
QString dateText(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}
} // namespace

TLoginSeldbfrm::TLoginSeldbfrm(QWidget* parent) : TBaseModfrm(parent)
{
    // The form is built on the stack in ShowLoginSeldb, which reads IsOk after exec returns, so it
    // must not delete itself on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("LoginSeldbfrm"));
    setWindowTitle(QStringLiteral("帐套选择"));
    resize(470, 320);

    auto* top = new QVBoxLayout(this);
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(new QLabel(QStringLiteral("服务器："), this));
    serverip = new QLineEdit(this);
    serverip->setObjectName(QStringLiteral("serverip"));
    serverip->setReadOnly(true);
    serverip->setFocusPolicy(Qt::NoFocus);
    serverRow->addWidget(serverip, 1);
    top->addLayout(serverRow);

    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("帐套名称"),
                                        QStringLiteral("数据库名称"), QStringLiteral("状态"),
                                        QStringLiteral("建账日期")});
    for (int c = 0; c < 5; ++c)
        m_model->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignCenter);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setColumnWidth(ColNo, 32);
    grid->setColumnWidth(ColAcctname, 129);
    grid->setColumnWidth(ColDbname, 114);
    grid->setColumnWidth(ColState, 62);
    grid->setColumnWidth(ColCreate, 80);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Enter in the grid is caught in eventFilter and chooses the current row instead of reaching
    // the grid's own key handling.
    grid->installEventFilter(this);
    top->addWidget(grid, 1);

    auto* buttons = new QHBoxLayout;
    bthelp = new QPushButton(QStringLiteral("帮助"), this);
    bthelp->setObjectName(QStringLiteral("bthelp"));
    Btent = new QPushButton(QStringLiteral("选择"), this);
    Btent->setObjectName(QStringLiteral("Btent"));
    Btclose = new QPushButton(QStringLiteral("退出"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    bthelp->setAutoDefault(false);
    Btclose->setAutoDefault(false);
    Btent->setDefault(true);
    buttons->addWidget(bthelp);
    buttons->addStretch(1);
    buttons->addWidget(Btent);
    buttons->addWidget(Btclose);
    top->addLayout(buttons);

    connect(Btent, &QPushButton::clicked, this, &TLoginSeldbfrm::BtentClick);
    connect(Btclose, &QPushButton::clicked, this, &TLoginSeldbfrm::BtcloseClick);
    connect(bthelp, &QPushButton::clicked, this, &TLoginSeldbfrm::bthelpClick);
    connect(grid, &QTableView::doubleClicked, this, &TLoginSeldbfrm::BtentClick);
}

TLoginSeldbfrm::~TLoginSeldbfrm() = default;

void TLoginSeldbfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // The catalog is read only on the first show, so showing the dialog again neither reconnects
    // nor reloads the list.
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

bool TLoginSeldbfrm::eventFilter(QObject* o, QEvent* e)
{
    if (o == grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtentClick();
            return true;
        }
    }
    return TBaseModfrm::eventFilter(o, e);
}

void TLoginSeldbfrm::FormShow()
{
    // The list comes from the catalog the settings file points at, not from
    // the values of the running session. The password is read only for a
    // login that uses one, so a stale value of another mode stays unread.
    const ConnParams s = ReadSessionServer();
    serverip->setText(s.Server);
    m_model->removeRows(0, m_model->rowCount());

    ShowWait(QStringLiteral("正在连接服务器，请稍后......"), WaitAnim::Busy);
    // Locals are destroyed in reverse order, so the query and the database handle declared below
    // are gone before this object closes the named connection.
    ScopedConnection conn(UniqueConnName(QStringLiteral("seldb")));
    if (!Conn::OpenCatalog(s, conn.name(), nullptr, 5))
        Refuse(QStringLiteral("连接信息错误，无法连接服务器数据库，请重新配置连接参数！"));
    const QSqlDatabase db = QSqlDatabase::database(conn.name(), false);
    if (!Dialect::TableExists(db, QLatin1String(Schema::CatalogTable)))
        Refuse(QStringLiteral("所选服务器无本软件帐套信息，请联系系统管理员！"));

    QSqlError error;
    // The 3 bound to the placeholder leaves out rows whose Statenum is 3; the remaining rows come
    // in Autoid order.
    std::optional<QSqlQuery> list =
        TryQuery(db,
                 QStringLiteral("select Autoid, Dbname, Acctname, Statename, CreateDate "
                                "from DorvaneTrqLumAcct where Statenum<>? order by Autoid"),
                 {3}, &error);
    // The driver's own message is preferred; when it is empty the general error text is used.
    if (!list)
        Refuse(RegisterUnreadableText(error.databaseText().isEmpty() ? error.text()
                                                                     : error.databaseText()));
    QSqlQuery& q = *list;
    int row = 0;
    while (q.next()) {
        QList<QStandardItem*> items;
        // The number cell shows the 1-based position in the list and carries the Autoid under
        // kAutoidRole for BtentClick.
        auto* no = new QStandardItem(QString::number(++row));
        no->setData(q.value(0).toInt(), kAutoidRole);
        // The query returns Dbname before Acctname, but the model shows Acctname first, so field 2
        // goes to ColAcctname and field 1 to ColDbname.
        items << no << new QStandardItem(q.value(2).toString().trimmed())
              << new QStandardItem(q.value(1).toString().trimmed())
              << new QStandardItem(q.value(3).toString().trimmed())
              << new QStandardItem(dateText(q.value(4)));
        m_model->appendRow(items);
    }
    // Selecting the first row gives Enter and Select a row to act on at once; an empty list
    // selects nothing.
    if (m_model->rowCount() > 0)
        grid->selectRow(0);
    grid->setFocus();
}

int TLoginSeldbfrm::RowCount() const
{
    return m_model->rowCount();
}

QString TLoginSeldbfrm::RowDbname(int row) const
{
    // row must lie in 0..RowCount()-1, because item returns null outside that range.
    return m_model->item(row, ColDbname)->text();
}

QString TLoginSeldbfrm::RowAcctname(int row) const
{
    return m_model->item(row, ColAcctname)->text();
}

void TLoginSeldbfrm::BtentClick()
{
    RunAction([this] {
        const QModelIndex cur = grid->currentIndex();
        if (m_model->rowCount() > 0) {
            // With no current index the first row is taken.
            const int row = cur.isValid() ? cur.row() : 0;
            const QString dbname = m_model->item(row, ColDbname)->text();
            const QString acctnum =
                QString::number(m_model->item(row, ColNo)->data(kAutoidRole).toInt());
            const QString acctname = m_model->item(row, ColAcctname)->text();
            // The choice goes to the settings file first and then into PubState, so the two agree
            // for the rest of the session.
            IniFile ini = LogStp();
            ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtDbname"), dbname);
            ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtAcctnum"), acctnum);
            ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtAcctname"), acctname);
            PubState.ZtDbname = dbname;
            PubState.ZtAcctnum = acctnum;
            PubState.ZtAcctname = acctname;
            IsOk = 1;
        }
        // The dialog closes even when the list is empty; IsOk then stays 0 and ShowLoginSeldb
        // returns false.
        accept();
    });
}

void TLoginSeldbfrm::BtcloseClick()
{
    reject();
}

void TLoginSeldbfrm::bthelpClick()
{
    RunAction([] { OpenHelpTopic(QStringLiteral("htm/帐套选择.htm")); });
}

bool ShowLoginSeldb(const QString& callFrom)
{
    TLoginSeldbfrm f;
    f.CallFrom = callFrom;
    // IsOk is reset before exec; only a choice made in BtentClick sets it to 1.
    f.IsOk = 0;
    f.exec();
    return f.IsOk == 1;
}

} // namespace client
