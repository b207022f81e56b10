#include "Oth_ShowMsg.h"

#include "Dialogs.h"
#include "Paths.h"
#include "QtOperatorUi.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TOth_showmsgfrm::TOth_showmsgfrm(int iconKind, int buttonKind, const QString& text,
                                 const QString& text2, QWidget* parent)
    : TBaseModfrm(parent)
{
    setWindowTitle(QStringLiteral("提示信息"));
    setFixedSize(443, 237);
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (iconKind) {
    case 1: icon = QStyle::SP_MessageBoxQuestion; break;
    case 2: icon = QStyle::SP_MessageBoxWarning; break;
    case 3: icon = QStyle::SP_MessageBoxCritical; break;
    default: break;
    }
    if (icon != QStyle::SP_CustomBase) {
        auto* pic = new QLabel(this);
        pic->setPixmap(style()->standardIcon(icon).pixmap(48, 48));
        pic->setAlignment(Qt::AlignTop);
        body->addWidget(pic);
    }
    auto* texts = new QVBoxLayout;
    QFont f = font();
    f.setPixelSize(15);
    // Messages carry names and other data: shown as written, never as markup.
    Label1 = new QLabel(this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(LineBreaks(text));
    Label1->setFont(f);
    Label1->setWordWrap(true);
    texts->addWidget(Label1);
    Label2 = new QLabel(this);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setText(LineBreaks(text2));
    Label2->setFont(f);
    Label2->setWordWrap(true);
    Label2->setVisible(!text2.isEmpty());
    texts->addWidget(Label2);
    texts->addStretch();
    body->addLayout(texts, 1);
    root->addLayout(body, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    switch (buttonKind) {
    case 1: addButton(QStringLiteral("确定(&A)"), 0, true); break;
    case 2:
        addButton(QStringLiteral("确定(&A)"), 1, true);
        addButton(QStringLiteral("取消(&C)"), 0, false);
        break;
    case 3:
        addButton(QStringLiteral("是(&A)"), 1, true);
        addButton(QStringLiteral("否(&A)"), 2, false);
        addButton(QStringLiteral("取消(&C)"), 0, false);
        break;
    case 4: // a question whose safe answer, No, is the default
        addButton(QStringLiteral("是(&Y)"), 1, false);
        addButton(QStringLiteral("否(&N)"), 0, true);
        break;
    default: break;
    }
    root->addLayout(m_buttons);
}

void TOth_showmsgfrm::addButton(const QString& caption, int answer, bool isDefault)
{
    auto* b = new QPushButton(caption, this);
    b->setDefault(isDefault);
    connect(b, &QPushButton::clicked, this, [this, answer] {
        m_answer = answer;
        accept();
    });
    m_buttons->addWidget(b);
}

TOth_waitfrm::TOth_waitfrm(const QString& text, int animKind, QWidget* parent)
    : TBaseModfrm(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("稍后......"));
    setFixedSize(306, 61);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    Animate1 = new QLabel(frame);
    Animate1->setFixedSize(48, 48);
    row->addWidget(Animate1);
    Label1 = new QLabel(frame);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(text.isEmpty() ? QStringLiteral("正在查询,请稍候...") : text);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    row->addWidget(Label1, 1);

    QString file;
    if (animKind == 1)
        file = Paths::ShareDir() + QStringLiteral("/other/Book.gif");
    else if (animKind == 2)
        file = Paths::ShareDir() + QStringLiteral("/other/Wait.gif");
    if (!file.isEmpty()) {
        auto* movie = new QMovie(file, QByteArray(), this);
        if (!QFileInfo::exists(file) || !movie->isValid()) {
            delete movie;
            ShowInfo(QStringLiteral("文件缺失,请重新安装程序！"));
        } else {
            movie->setScaledSize(QSize(48, 48));
            Animate1->setMovie(movie);
            movie->stop();
            movie->start();
            m_loaded = true;
        }
    }
}
