// Draws the pictures of bill printing into the folder given as the
// argument: the print chooser and the template designer (the preview is
// the sample company's, shots_demo). Run by scripts/screenshots on the offscreen platform.

#include "BillPrint.h"
#include "BillPrintForms.h"
#include "BillPrintOps.h"
#include "Dm.h"
#include "Paths.h"
#include "PubState.h"
#include "ReportDesigner.h"
#include "SampleBill.h"
#include "SourcePath.h"
#include "TestDb.h"

#include "ShotSave.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QTest>
#include <cstdio>

namespace {

bool g_ok = true;

void save(QWidget& w, const QString& dir, const char* name)
{
    if (!SaveShot(w, dir, name, 300))
        g_ok = false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG"); // the pictures show the embedded back end
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    TestDb db;
    PubState.Username = QStringLiteral("张丽");
    PubState.QuanDian = 0;
    PubState.PriceDian = 2;
    PubState.SumDian = 2;
    DmFrm->ADOSys.Set(Opt::Groupname, QStringLiteral("维摩拉五金商贸有限公司"));
    DmFrm->ADOSys.Set(Opt::Groupadd, QStringLiteral("杭州市西湖区文三路 88 号"));
    DmFrm->ADOSys.Set(Opt::Tel, QStringLiteral("0571-8888 6666"));
    DmFrm->ADOSys.Post();

    // The purchase receipt's factory template as shipped, else the tests' one.
    QString file = Paths::ShareDir() + QStringLiteral("/report/save/GoodsIn.rmf");
    if (!QFileInfo::exists(file))
        file = SourcePath(QStringLiteral("tests/bills/print/data/GoodsIn.rmf"));
    const PrintData::BillData bill = SampleReceipt(8);

    // The chooser with two templates of the purchase receipt.
    const QString shareCopy = db.root + QStringLiteral("/share");
    QDir().mkpath(shareCopy + QStringLiteral("/report/save"));
    QFile::copy(file, shareCopy + QStringLiteral("/report/save/GoodsIn.rmf"));
    qputenv("VELMORA_SHARE_DIR", shareCopy.toUtf8());
    BillPrintOps::Add(DmFrm->ADOConnConfig, QStringLiteral("CGRK"), QStringLiteral("采购入库单"),
                      QStringLiteral("标准格式"), QStringLiteral("A4 纵向"));
    BillPrintOps::Add(DmFrm->ADOConnConfig, QStringLiteral("CGRK"), QStringLiteral("采购入库单"),
                      QStringLiteral("带条码格式"), QString());
    TOth_BillPrintfrm chooser(QStringLiteral("采购入库单"), QStringLiteral("CGRK"), bill.billnum,
                              bill);
    save(chooser, dir, "print-chooser.png");

    // The designer on a copy, with a field of the lines chosen.
    const QString copy = QDir(db.root).filePath(QStringLiteral("GoodsIn1.rmf"));
    QFile::copy(file, copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ReportDesigner designer(copy, bill);
    designer.resize(1200, 760);
    for (int b = 0; b < int(designer.Doc().bands.size()); ++b)
        if (designer.Doc().bands[size_t(b)].kind == Report::BandKind::Lines &&
            designer.Doc().bands[size_t(b)].items.size() > 1)
            designer.Select(b, 1);
    designer.view->centerOn(0, 0);
    save(designer, dir, "print-designer.png");
    return g_ok ? 0 : 1;
}
