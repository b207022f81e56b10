#include "Oth_PhotoSee.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "FormEvents.h"
#include "Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

void ShowPhoto(const QImage& picture)
{
    if (picture.isNull())
        Refuse(QStringLiteral("图片读取失败！"));
    TOth_PhotoSeefrm f(picture);
    ExecDialog(f);
}

TOth_PhotoSeefrm::TOth_PhotoSeefrm(const QImage& picture, QWidget* parent)
    : TBaseModfrm(parent), m_picture(picture.copy())
{
    setObjectName(QStringLiteral("TOth_PhotoSeefrm"));
    setWindowTitle(QStringLiteral("商品图像查看"));
    scrollBox = new QScrollArea(this);
    scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox->setAlignment(Qt::AlignCenter);
    scrollBox->setBackgroundRole(QPalette::Dark);
    image = new QLabel;
    image->setObjectName(QStringLiteral("Image1"));
    image->setAlignment(Qt::AlignCenter);
    scrollBox->setWidget(image);
    btcc = new QPushButton(QStringLiteral("实际尺寸"), this);
    btcc->setObjectName(QStringLiteral("btcc"));
    Btclose = new QPushButton(QStringLiteral("关闭"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    SetIcon(Btclose, QStringLiteral("process-stop"));
    for (QPushButton* b : {btcc, Btclose})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btcc);
    buttons->addWidget(Btclose);
    auto* v = new QVBoxLayout(this);
    v->addWidget(scrollBox, 1);
    v->addLayout(buttons);
    OnClick(btcc, this, [this] { btccClick(); });
    OnClick(Btclose, this, [this] { accept(); });
    resize(640, 480);
    showPicture();
}

void TOth_PhotoSeefrm::btccClick()
{
    m_fit = !m_fit;
    btcc->setText(m_fit ? QStringLiteral("实际大小") : QStringLiteral("适合大小"));
    showPicture();
}

void TOth_PhotoSeefrm::showPicture()
{
    if (m_fit) {
        // Stretched to the box, keeping its proportions, and centred; no
        // scroll bars, which would shrink the box they are fitted to.
        scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        scrollBox->setWidgetResizable(true);
        const QSize room = scrollBox->viewport()->size();
        image->setPixmap(QPixmap::fromImage(
            m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        image->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        scrollBox->setWidgetResizable(false);
        image->setPixmap(QPixmap::fromImage(m_picture));
        image->adjustSize();
    }
}

void TOth_PhotoSeefrm::resizeEvent(QResizeEvent* e)
{
    TBaseModfrm::resizeEvent(e);
    if (m_fit)
        showPicture();
}
