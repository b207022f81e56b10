/*
 * Builds two modal windows on TBaseModfrm. The first is a message box whose icon, plain-text lines
 * and button set come from the constructor's enums. The second is a frameless wait window with an
 * optional animated GIF. Each message button stores its own answer number in m_answer and then
 * accepts, so the caller reads answer() once the box closes. A bare letter key clicks the button
 * whose shortcut uses that letter. The wait window reports through animationLoaded() whether its
 * animation could be played.
 */
#include "Oth_ShowMsg.h"

#include "Dialogs.h"
#include "Paths.h"
#include "QtOperatorUi.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TOth_showmsgfrm::TOth_showmsgfrm(DlgIcon iconKind, DlgButtons buttons, const QString& text,
                                 const QString& text2, QWidget* parent)
    : TBaseModfrm(parent)
{
    setWindowTitle(QStringLiteral("提示信息"));
    setFixedSize(443, 237);
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    // SP_CustomBase stands for no icon. DlgIcon::None leaves it in place, so no picture label is
    // added and the text takes the whole width.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (iconKind) {
    case DlgIcon::Question:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case DlgIcon::Warning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case DlgIcon::Error:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case DlgIcon::None:
        break;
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
    messageText = new QLabel(this);
    messageText->setObjectName(QStringLiteral("Label1"));
    messageText->setTextFormat(Qt::PlainText);
    messageText->setText(LineBreaks(text));
    messageText->setFont(f);
    messageText->setWordWrap(true);
    texts->addWidget(messageText);
    detailText = new QLabel(this);
    detailText->setObjectName(QStringLiteral("Label2"));
    detailText->setTextFormat(Qt::PlainText);
    detailText->setText(LineBreaks(text2));
    detailText->setFont(f);
    detailText->setWordWrap(true);
    // An empty detail line is hidden so it takes no room in the fixed-size box.
    detailText->setVisible(!text2.isEmpty());
    texts->addWidget(detailText);
    texts->addStretch();
    body->addLayout(texts, 1);
    root->addLayout(body, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    // Each set's last button answers 0, which is also the value m_answer keeps when the box closes
    // without a click. Yes or OK in a set with several buttons answers 1, and No beside Cancel
    // answers 2.
    switch (buttons) {
    case DlgButtons::Ok:
        addButton(QStringLiteral("确定(&A)"), 0, true);
        break;
    case DlgButtons::OkCancel:
        addButton(QStringLiteral("确定(&A)"), 1, true);
        addButton(QStringLiteral("取消(&C)"), 0, false);
        break;
    case DlgButtons::YesNoCancel:
        // Each button its own accelerator: Alt+Y, Alt+N, Alt+C.
        addButton(QStringLiteral("是(&Y)"), 1, true);
        addButton(QStringLiteral("否(&N)"), 2, false);
        addButton(QStringLiteral("取消(&C)"), 0, false);
        break;
    case DlgButtons::YesNoDefaultNo: // a question whose safe answer, No, is the default
        addButton(QStringLiteral("是(&Y)"), 1, false);
        addButton(QStringLiteral("否(&N)"), 0, true);
        break;
    }
    root->addLayout(m_buttons);
}

void TOth_showmsgfrm::addButton(const QString& caption, int answer, bool isDefault)
{
    auto* b = new QPushButton(caption, this);
    b->setDefault(isDefault);
    // The answer is captured by value and stored before accept() closes the dialog, so answer()
    // gives the clicked button's number.
    connect(b, &QPushButton::clicked, this, [this, answer] {
        m_answer = answer;
        accept();
    });
    m_buttons->addWidget(b);
}

void TOth_showmsgfrm::keyPressEvent(QKeyEvent* e)
{
    // A button's letter alone answers with it, as in the system's question
    // boxes: Y 是, N 否, without Alt. Esc closes the dialog with the answer
    // 0: 取消, or 否 where there is no 取消.
    if (!(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)))
        for (QPushButton* b : findChildren<QPushButton*>())
            if (!b->shortcut().isEmpty() && b->shortcut()[0].key() == e->key()) {
                b->click();
                return;
            }
    // Keys held with Alt, Ctrl or Meta, and letters that no button uses, go on to the base
    // dialog's handling.
    TBaseModfrm::keyPressEvent(e);
}

TOth_waitfrm::TOth_waitfrm(const QString& text, WaitAnim anim, QWidget* parent)
    : TBaseModfrm(parent)
{
    // Frameless, so the Box frame of the inner QFrame is the only border. The outer margins are
    // zero so that frame sits on the window's edge.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("稍后......"));
    setFixedSize(306, 61);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    animation = new QLabel(frame);
    animation->setObjectName(QStringLiteral("Animate1"));
    animation->setFixedSize(48, 48);
    row->addWidget(animation);
    messageText = new QLabel(frame);
    messageText->setObjectName(QStringLiteral("Label1"));
    messageText->setTextFormat(Qt::PlainText);
    // An empty text falls back to the default wait message.
    messageText->setText(text.isEmpty() ? QStringLiteral("正在查询,请稍候...") : text);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    messageText->setFont(f);
    messageText->setStyleSheet(QStringLiteral("color: blue;"));
    row->addWidget(messageText, 1);

    QString file;
    // Any other WaitAnim value leaves file empty, so the label stays blank and no warning is
    // shown.
    if (anim == WaitAnim::Book)
        file = Paths::ShareDir() + QStringLiteral("/other/Book.gif");
    else if (anim == WaitAnim::Busy)
        file = Paths::ShareDir() + QStringLiteral("/other/Wait.gif");
    if (!file.isEmpty()) {
        auto* movie = new QMovie(file, QByteArray(), this);
        // Both the file's existence and isValid() are checked. On failure the operator is told,
        // the movie is deleted and animationLoaded() stays false.
        if (!QFileInfo::exists(file) || !movie->isValid()) {
            delete movie;
            ShowInfo(QStringLiteral("文件缺失,请重新安装程序！"));
        } else {
            // Scaled to the label's fixed 48×48 size.
            movie->setScaledSize(QSize(48, 48));
            animation->setMovie(movie);
            movie->stop();
            movie->start();
            m_loaded = true;
        }
    }
}
