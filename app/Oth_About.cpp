/*
 * Builds a fixed 380×220 About dialog: white title and version text on a diagonal blue gradient,
 * with a right-aligned close button in a bottom strip left in the window colour. ShowAbout runs it
 * modally.
 */
#include "Oth_About.h"

#include "AppInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace client {

TOth_aboutfrm::TOth_aboutfrm(QWidget* parent) : TBaseModfrm(parent)
{
    // ShowAbout keeps the dialog on its stack, so closing must hide it, not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("Oth_aboutfrm"));
    setWindowTitle(QStringLiteral("关于本软件"));
    setFixedSize(380, 220);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(30, 30, 16, 12);
    titleLabel = new QLabel(AppInfo::ProductTitle, this);
    titleLabel->setObjectName(QStringLiteral("Label1"));
    QFont f = titleLabel->font();
    f.setPixelSize(28);
    f.setBold(true);
    titleLabel->setFont(f);
    titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    versionLabel = new QLabel(AppInfo::VersionLabel, this);
    versionLabel->setObjectName(QStringLiteral("Label2"));
    versionLabel->setStyleSheet(QStringLiteral("color: white;"));
    top->addWidget(titleLabel);
    top->addWidget(versionLabel);
    top->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Btclose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    Btclose->setDefault(true);
    bottom->addWidget(Btclose);
    top->addLayout(bottom);

    connect(Btclose, &QPushButton::clicked, this, &TOth_aboutfrm::BtcloseClick);
}

void TOth_aboutfrm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1c, 0x4f, 0x8f));
    g.setColorAt(1, QColor(0x5d, 0x9c, 0xd8));
    // The gradient stops 52 pixels above the bottom. The next fill paints that strip with the
    // palette's window brush, behind the button row.
    p.fillRect(rect().adjusted(0, 0, 0, -52), g);
    p.fillRect(QRect(0, height() - 52, width(), 52), palette().window());
}

void TOth_aboutfrm::BtcloseClick()
{
    close();
}

void ShowAbout(const QString& callFrom)
{
    // exec blocks until the dialog is closed, by BtcloseClick or otherwise. The dialog is
    // destroyed when ShowAbout returns.
    TOth_aboutfrm f;
    f.CallFrom = callFrom;
    f.exec();
}

} // namespace client
