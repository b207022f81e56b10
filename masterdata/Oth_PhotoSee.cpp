/*
 * Shows one picture in a modal window inside a scroll area, either scaled to fit the viewport with
 * its aspect ratio kept or at its actual pixel size, switched by one button. The window keeps its
 * own copy of the image, and apply() redraws the label from that copy each time the mode flips
 * and, while fitted, on each resize.
 */
#include "Oth_PhotoSee.h"

#include "DialogExec.h"
#include "Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TOth_PhotoSeefrm::TOth_PhotoSeefrm(const QImage& picture, QWidget* parent)
    : TBaseModfrm(parent), m_picture(picture.copy())
{
    setObjectName(QStringLiteral("TOth_PhotoSeefrm"));
    setWindowTitle(QStringLiteral("商品图像查看"));
    auto* v = new QVBoxLayout(this);
    scroll = new QScrollArea(this);
    scroll->setAlignment(Qt::AlignCenter);
    image = new QLabel(scroll);
    image->setAlignment(Qt::AlignCenter);
    scroll->setWidget(image);
    v->addWidget(scroll, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    btcc = new QPushButton(QStringLiteral("实际尺寸"), this);
    btcc->setObjectName(QStringLiteral("btcc"));
    btclose = new QPushButton(QStringLiteral("关闭"), this);
    bar->addWidget(btcc);
    bar->addWidget(btclose);
    v->addLayout(bar);
    resize(640, 480);
    connect(btcc, &QPushButton::clicked, this, [this] {
        m_fit = !m_fit;
        btcc->setText(m_fit ? QStringLiteral("实际大小") : QStringLiteral("适合大小"));
        apply();
    });
    connect(btclose, &QPushButton::clicked, this, &QDialog::accept);
    apply();
}

// When fitted, the label is made resizable so it fills the viewport, and the picture is scaled
// into the viewport's size: a 2000×1000 image in a 600×400 viewport becomes 600×300. At actual
// size, the label takes the pixmap's own size, so the scroll bars appear.
void TOth_PhotoSeefrm::apply()
{
    scroll->setWidgetResizable(m_fit);
    if (m_fit) {
        const QSize room = scroll->viewport()->size();
        image->setPixmap(QPixmap::fromImage(
            m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        image->setPixmap(QPixmap::fromImage(m_picture));
        image->adjustSize();
    }
}

// The fitted picture depends on the viewport size, so it is scaled again after the base class has
// laid out the new size.
void TOth_PhotoSeefrm::resizeEvent(QResizeEvent* e)
{
    TBaseModfrm::resizeEvent(e);
    if (m_fit)
        apply();
}

void ShowPhoto(const QImage& picture)
{
    if (picture.isNull())
        Refuse(QStringLiteral("图片读取失败！"));
    TOth_PhotoSeefrm f(picture);
    ExecDialog(f);
}
