/*
 * Draws the navigation start page as an MDI child: banner, eight tabs, a page of picture buttons
 * and arrows per tab, a master-data strip and a column of report links. Each part is registered by
 * object name in m_parts and, when it opens something, in m_menuOf with a main-menu item code.
 * Clicks go through ClickMenu to the QAction that the injected m_menuItem lookup returns, and
 * SyncEnabled copies those actions' enabled state onto the parts. FormResize places the panels,
 * then layoutStrip and layoutPages position parts in proportion to the page; eventFilter drives
 * hover highlighting.
 */
#include "NavPanel.h"

#include "Dialogs.h"
#include "Dm.h"
#include "PubState.h"

#include <QAction>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace client {

namespace {
// Rounding to the nearest whole pixel, halves to the even neighbour.
int R(double x)
{
    // nearbyint rounds in the current rounding mode, by default to nearest with ties to even:
    // R(2.5) is 2, R(3.5) is 4 and R(17.5) is 18.
    return int(std::nearbyint(x));
}

const QString Version = QStringLiteral("版本：2.1.1305");
// Fixed sizes in pixels: banner height, tab column and link column widths, the strip height kept
// free at the bottom when the strip shows, and the default side of a page button.
constexpr int BannerHeight = 86;
constexpr int TabColumnWidth = 191;
constexpr int LinkColumnWidth = 180;
constexpr int StripHeight = 112;
constexpr int ButtonSize = 82;
const QColor Navy(0x1F, 0x3A, 0x6E);
const QColor PageColor(0xF4, 0xF8, 0xFC);
const QColor DisabledGrey(0xA0, 0xA0, 0xA0);
const QColor DisabledFace(0xEE, 0xEE, 0xEE);
const QString LinkStyle =
    QStringLiteral("QLabel { color: #1F3A6E; } QLabel:disabled { color: #A0A0A0; }");

// Passed as plain int to drawGlyph; a value outside this list draws nothing there.
enum Glyph {
    GBill,
    GStock,
    GMoney,
    GPeople,
    GChart,
    GGear,
    GCard,
    GBack,
    GList,
    GStart,
    GBox,
    GDept
};

// Every picture is scaled by s, the shorter side of r, around r's centre, with pen colour c of
// width 2; save and restore leave the caller's painter as it was. In a tab's 36 by 33 box s is 33,
// so the bill paper is 19.8 wide and 26.4 high.
void drawGlyph(QPainter& p, const QRectF& r, int glyph, const QColor& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    const QPointF m = r.center();
    const double s = std::min(r.width(), r.height());
    switch (glyph) {
    case GBill:
    case GBack: {
        QRectF d(m.x() - s * 0.3, m.y() - s * 0.4, s * 0.6, s * 0.8);
        // White paper under dark lines; under light lines (the current tab)
        // only a veil, so the lines stay visible on the tab's colour.
        p.setBrush(c.lightness() > 200 ? QColor(255, 255, 255, 50) : QColor(Qt::white));
        p.drawRect(d);
        // Three ruled lines at a quarter, half and three quarters of the paper's height, inset 4
        // pixels from its sides.
        for (int i = 1; i <= 3; ++i)
            p.drawLine(QPointF(d.left() + 4, d.top() + i * d.height() / 4),
                       QPointF(d.right() - 4, d.top() + i * d.height() / 4));
        if (glyph == GBack) {
            p.setPen(QPen(QColor(0xC0, 0x39, 0x2B), 2));
            // The return sign adds the upper half of a circle in its own colour; Qt angles are in
            // sixteenths of a degree, so 180 * 16 is a half turn.
            p.drawArc(QRectF(m.x() - s * 0.2, m.y() - s * 0.1, s * 0.4, s * 0.4), 0, 180 * 16);
        }
        break;
    }
    case GStock:
    case GBox: {
        QRectF b(m.x() - s * 0.4, m.y() - s * 0.2, s * 0.8, s * 0.55);
        p.setBrush(QColor(0xF5, 0xD7, 0x9E));
        p.drawRect(b);
        // The two roof lines run from the box's top corners to one point above its centre.
        p.drawLine(QPointF(b.left(), b.top()), QPointF(m.x(), b.top() - s * 0.2));
        p.drawLine(QPointF(b.right(), b.top()), QPointF(m.x(), b.top() - s * 0.2));
        break;
    }
    case GMoney:
        p.setBrush(QColor(0xF7, 0xDC, 0x6F));
        p.drawEllipse(m, s * 0.35, s * 0.35);
        // The currency sign takes the pen colour c, centred in the whole of r.
        p.drawText(r, Qt::AlignCenter, QStringLiteral("¥"));
        break;
    case GPeople:
        p.setBrush(QColor(0xAE, 0xD6, 0xF1));
        p.drawEllipse(QPointF(m.x(), m.y() - s * 0.15), s * 0.15, s * 0.15);
        // The upper half chord under the head forms the shoulders.
        p.drawChord(QRectF(m.x() - s * 0.3, m.y(), s * 0.6, s * 0.5), 0, 180 * 16);
        break;
    case GChart:
        for (int i = 0; i < 3; ++i) {
            // Bar heights grow by 0.2s from 0.25s, with bottoms aligned at the centre plus 0.35s;
            // with s of 33 they are about 8.3, 14.9 and 21.5 high.
            const double hgt = s * (0.25 + 0.2 * i);
            p.setBrush(QColor(0x5D, 0xAD, 0xE2));
            p.drawRect(
                QRectF(m.x() - s * 0.35 + i * s * 0.25, m.y() + s * 0.35 - hgt, s * 0.18, hgt));
        }
        break;
    case GGear:
        p.setBrush(QColor(0xD5, 0xD8, 0xDC));
        p.drawEllipse(m, s * 0.3, s * 0.3);
        p.drawEllipse(m, s * 0.1, s * 0.1);
        break;
    case GCard:
        p.setBrush(QColor(0xA9, 0xDF, 0xBF));
        p.drawRoundedRect(QRectF(m.x() - s * 0.4, m.y() - s * 0.25, s * 0.8, s * 0.5), 4, 4);
        p.drawLine(QPointF(m.x() - s * 0.4, m.y() - s * 0.1),
                   QPointF(m.x() + s * 0.4, m.y() - s * 0.1));
        break;
    case GList:
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(m.x() - s * 0.3, m.y() - s * 0.3 + i * s * 0.2),
                       QPointF(m.x() + s * 0.3, m.y() - s * 0.3 + i * s * 0.2));
        break;
    case GStart: {
        QPainterPath path;
        path.moveTo(m.x() - s * 0.2, m.y() - s * 0.3);
        path.lineTo(m.x() + s * 0.3, m.y());
        path.lineTo(m.x() - s * 0.2, m.y() + s * 0.3);
        path.closeSubpath();
        p.setBrush(QColor(0x58, 0xD6, 0x8D));
        p.drawPath(path);
        break;
    }
    case GDept:
        p.setBrush(QColor(0xD7, 0xBD, 0xE2));
        p.drawRect(QRectF(m.x() - s * 0.3, m.y() - s * 0.3, s * 0.6, s * 0.6));
        p.drawLine(QPointF(m.x(), m.y() - s * 0.3), QPointF(m.x(), m.y() + s * 0.3));
        break;
    }
    p.restore();
}
} // namespace

// ---------------------------------------------------------------- parts

NavButton::NavButton(const QString& caption, int glyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph)
{
    // The button has a fixed square size and takes no focus, so clicking it leaves keyboard focus
    // where it was.
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(ButtonSize, ButtonSize);
    setFocusPolicy(Qt::NoFocus);
}

void NavButton::SetBold(bool on)
{
    // Skipping unchanged values matters because enterEvent calls this on every sibling at each
    // entry.
    if (m_bold == on)
        return;
    m_bold = on;
    update();
}

void NavButton::changeEvent(QEvent* e)
{
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // A button whose window is not there yet neither invites a click nor
        // reacts to the mouse.
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // A button that gets disabled loses its bold caption so it does not come back bold when
        // enabled again.
        if (!isEnabled())
            m_bold = false;
        update();
    }
}

void NavButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    // Entering a disabled button leaves the siblings' highlighting untouched.
    if (!isEnabled())
        return;
    // Only the button under the mouse shows a bold caption.
    if (parentWidget())
        for (NavButton* b : parentWidget()->findChildren<NavButton*>(Qt::FindDirectChildrenOnly))
            b->SetBold(b == this);
}

void NavButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the one-pixel border is not clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool live = isEnabled();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // The top stop is lighter while pressed, white when enabled and the disabled face otherwise;
    // the bottom stop is flat for a disabled button.
    g.setColorAt(0, isDown() ? QColor(0xD6, 0xE4, 0xF5) : live ? Qt::white : DisabledFace);
    g.setColorAt(1, live ? QColor(0xE3, 0xEE, 0xFA) : DisabledFace);
    p.setBrush(g);
    p.setPen(QPen(live ? QColor(0x9F, 0xB9, 0xD9) : DisabledGrey, 1));
    p.drawRoundedRect(r, 8, 8);
    // The caption takes a band of the font's height plus 6 at the bottom; the picture gets the
    // rest. For an 82-pixel button and a 16-pixel font, captionH is 22 and the picture box 80 - 22
    // - 4 = 54 high.
    const double captionH = fontMetrics().height() + 6;
    if (!live)
        p.setOpacity(0.35); // the picture greyed out
    drawGlyph(p, QRectF(r.left(), r.top() + 4, r.width(), r.height() - captionH - 4), m_glyph,
              live ? Navy : DisabledGrey);
    p.setOpacity(1);
    QFont f = font();
    // Bold appears only on a live button, whatever m_bold says.
    f.setBold(m_bold && live);
    p.setFont(f);
    p.setPen(live ? Navy : DisabledGrey);
    // Long captions wrap within the button, 2 pixels in from each side.
    p.drawText(QRectF(r.left() + 2, r.bottom() - captionH, r.width() - 4, captionH),
               Qt::AlignCenter | Qt::TextWordWrap, text());
}

NavArrow::NavArrow(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    // Straight arrows are 30 long and 20 across, diagonals 30 square, and brackets a tall 24 by
    // 300 to span the opening page's column of four buttons.
    switch (kind) {
    case Right:
        setFixedSize(30, 20);
        break;
    case Down:
        setFixedSize(20, 30);
        break;
    case UpRight:
    case DownRight:
        setFixedSize(30, 30);
        break;
    case BracketOpen:
    case BracketClose:
        setFixedSize(24, 300);
        break;
    }
    // Mouse events pass through to the page below, so moving over an arrow counts as moving over
    // the page and clears hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NavArrow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5D, 0x8A, 0xC4), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double w = width(), h = height();
    // Draws two 8-pixel strokes from the tip at 30 degrees either side of the line back toward
    // from, forming the arrowhead.
    auto head = [&](QPointF tip, QPointF from) {
        const QLineF l(tip, from);
        QLineF a = l;
        a.setLength(8);
        a.setAngle(l.angle() + 30);
        QLineF b = l;
        b.setLength(8);
        b.setAngle(l.angle() - 30);
        p.drawLine(a);
        p.drawLine(b);
    };
    switch (m_kind) {
    case Right:
        // The ends stay 2 and 3 pixels inside the widget so the round caps of the 3-pixel pen are
        // not cut.
        p.drawLine(QPointF(2, h / 2), QPointF(w - 3, h / 2));
        head(QPointF(w - 3, h / 2), QPointF(2, h / 2));
        break;
    case Down:
        p.drawLine(QPointF(w / 2, 2), QPointF(w / 2, h - 3));
        head(QPointF(w / 2, h - 3), QPointF(w / 2, 2));
        break;
    case UpRight:
        p.drawLine(QPointF(3, h - 3), QPointF(w - 3, 3));
        head(QPointF(w - 3, 3), QPointF(3, h - 3));
        break;
    case DownRight:
        p.drawLine(QPointF(3, 3), QPointF(w - 3, h - 3));
        head(QPointF(w - 3, h - 3), QPointF(3, 3));
        break;
    case BracketOpen: {
        QPainterPath path;
        // The opening bracket points left: it starts top right, bends to the middle column, peaks
        // at the left edge halfway down and returns to bottom right.
        path.moveTo(w - 2, 2);
        path.quadTo(w / 2, 2, w / 2, h / 4);
        path.lineTo(w / 2, h / 2 - 8);
        path.quadTo(w / 2, h / 2, 2, h / 2);
        path.quadTo(w / 2, h / 2, w / 2, h / 2 + 8);
        path.lineTo(w / 2, h * 3 / 4);
        path.quadTo(w / 2, h - 2, w - 2, h - 2);
        p.drawPath(path);
        break;
    }
    case BracketClose: {
        QPainterPath path;
        // The mirror image of the opening bracket, peaking at the right edge.
        path.moveTo(2, 2);
        path.quadTo(w / 2, 2, w / 2, h / 4);
        path.lineTo(w / 2, h / 2 - 8);
        path.quadTo(w / 2, h / 2, w - 2, h / 2);
        path.quadTo(w / 2, h / 2, w / 2, h / 2 + 8);
        path.lineTo(w / 2, h * 3 / 4);
        path.quadTo(w / 2, h - 2, 2, h - 2);
        p.drawPath(path);
        break;
    }
    }
}

NavTab::NavTab(const QString& caption, int glyph, QWidget* parent) : QWidget(parent), m_glyph(glyph)
{
    // The caption starts at 52, clear of the picture drawn in the 36-wide box at left 8.
    setFixedSize(180, 43);
    setCursor(Qt::PointingHandCursor);
    Caption = new QLabel(caption, this);
    Caption->setGeometry(52, 0, 120, 43);
    Caption->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // Presses on the caption reach the tab itself, whose mousePressEvent emits Clicked.
    Caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = Caption->font();
    f.setPixelSize(14);
    Caption->setFont(f);
    colourCaption();
}

void NavTab::SetBoldCaption(bool on)
{
    // Boldness is kept apart from the current state; ChooseTab sets both for the chosen tab, while
    // clearHover keeps the current tab's bold.
    QFont f = Caption->font();
    f.setBold(on);
    Caption->setFont(f);
}

void NavTab::SetCurrent(bool on)
{
    if (m_current == on)
        return;
    m_current = on;
    colourCaption();
    update();
}

// Here and not while painting: a new style sheet makes the label repaint,
// and so the tab under it, again and again while the program is idle.
void NavTab::colourCaption()
{
    Caption->setStyleSheet(m_current ? QStringLiteral("color: white")
                                     : QStringLiteral("color: #1F3A6E"));
}

void NavTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The current tab gets the filled gradient, a hovered one a lighter fill with a border, and
    // any other nothing, so the column's background shows.
    if (m_current) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x4A, 0x7E, 0xC2));
        g.setColorAt(1, QColor(0x2E, 0x5C, 0x9E));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, 6, 6);
    } else if (Hover) {
        p.setBrush(QColor(0xD6, 0xE6, 0xF7));
        p.setPen(QPen(QColor(0x9F, 0xB9, 0xD9)));
        p.drawRoundedRect(r, 6, 6);
    }
    // White lines on the current tab have lightness above 200, so drawGlyph gives the bill paper
    // only a veil there.
    drawGlyph(p, QRectF(8, 5, 36, 33), m_glyph, m_current ? Qt::white : Navy);
}

void NavTab::mousePressEvent(QMouseEvent*)
{
    // A tab switches on press, not on release.
    emit Clicked();
}

void NavTab::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    // The panel answers Entered by setting Hover on this tab alone.
    emit Entered();
}

// ---------------------------------------------------------------- the panel

QSize TDhfrm::PanelSize(int width, int height)
{
    // A zero or negative size gives an empty QSize, which fitToArea then does not apply.
    if (width <= 0 || height <= 0)
        return {};
    // Both ratios are rounded to four decimals before comparing: 1024 by 768 gives 1.3333, equal
    // to four thirds, so the panel is R(921.6)=922 by R(614.4)=614; 1920 by 1080 gives 1.7778, so
    // it is 1728 by R(918)=918.
    const double ratio = std::nearbyint(double(width) / height * 10000) / 10000;
    const double fourThirds = std::nearbyint(4.0 / 3.0 * 10000) / 10000;
    const int h = std::fabs(ratio - fourThirds) < 1e-9 ? R(height * 0.8) : R(height * 0.85);
    return {R(width * 0.9), h};
}

TDhfrm::TDhfrm(std::function<QAction*(const QString&)> menuItem, QWidget* parent)
    : TBaseMdifrm(parent), m_menuItem(std::move(menuItem))
{
    setWindowTitle(QStringLiteral("导航图"));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    // A design size that holds until fitToArea sizes the page on first show.
    resize(1014, 621);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PageColor);
    setPalette(pal);

    // Banner
    PanTop = new QWidget(this);
    PanTop->setObjectName(QStringLiteral("PanTop"));
    PanTop->setAutoFillBackground(true);
    QPalette bp = PanTop->palette();
    QLinearGradient bg(0, 0, 0, BannerHeight);
    bg.setColorAt(0, QColor(0x2E, 0x5C, 0x9E));
    bg.setColorAt(1, QColor(0x7F, 0xA7, 0xD9));
    bp.setBrush(QPalette::Window, bg);
    PanTop->setPalette(bp);
    auto* title = new QLabel(QStringLiteral("业务导航"), PanTop);
    QFont tf = title->font();
    tf.setPixelSize(26);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: white"));
    title->setGeometry(24, 18, 300, 40);
    // The shadow sits one pixel right and down of VersionLabel and is created first, so the later
    // label is drawn on top of it.
    VersionShadow = new QLabel(PanTop);
    // Light text with a dark shadow: readable on the banner's dark blue.
    VersionShadow->setStyleSheet(QStringLiteral("color: #0a1a3a"));
    VersionShadow->setGeometry(25, 61, 200, 16);
    VersionLabel = new QLabel(PanTop);
    VersionLabel->setStyleSheet(QStringLiteral("color: white"));
    VersionLabel->setGeometry(24, 60, 200, 16);
    othhelp = new QLabel(QStringLiteral("帮助中心"), PanTop);
    othhelp->setObjectName(QStringLiteral("othhelp"));
    othhelp->setStyleSheet(QStringLiteral("color: white"));
    othhelp->setCursor(Qt::PointingHandCursor);
    // The help label's left is set from the banner width in FormResize.
    othhelp->setGeometry(0, 60, 60, 16);
    // The filters drive the help label's underline on hover and its click; mouse tracking on the
    // banner delivers moves without a button held.
    othhelp->installEventFilter(this);
    PanTop->installEventFilter(this);
    PanTop->setMouseTracking(true);

    // Tab column
    tabColumn = new QWidget(this);
    tabColumn->setObjectName(QStringLiteral("Panel1"));
    tabColumn->setAutoFillBackground(true);
    QPalette tp = tabColumn->palette();
    tp.setColor(QPalette::Window, QColor(0xE8, 0xF0, 0xFA));
    tabColumn->setPalette(tp);
    TabPicture = new QLabel(QStringLiteral("  功能导航"), tabColumn);
    TabPicture->setGeometry(6, 6, 180, 30);
    TabPicture->installEventFilter(this);
    TabPicture->setMouseTracking(true);
    // The opening tab and the sales tab share nearly the same top; FormShow never shows both at
    // once. The system tab's top is changed by FormShow.
    static const struct
    {
        const char* name;
        const char* caption;
        int top;
        int glyph;
    } tabs[TabCount] = {
        {"PMamuQc", "期初数据", 40, GStart},  {"PMamuXs", "销售管理", 41, GBill},
        {"PMamuCG", "采购管理", 84, GBox},    {"PmamuCK", "仓库管理", 127, GStock},
        {"PMamuZJ", "资金管理", 170, GMoney}, {"PMamuHY", "会员管理", 213, GCard},
        {"PMamuFX", "经营分析", 256, GChart}, {"PMamuSYS", "系统管理", 299, GGear},
    };
    static const char* pageNames[TabCount] = {"PanQc", "PanXs", "PanCg", "PanCk",
                                              "PanZj", "PanHy", "Panfx", "PanSys"};
    for (int t = 0; t < TabCount; ++t) {
        NavTab* tab = new NavTab(QString::fromUtf8(tabs[t].caption), tabs[t].glyph, tabColumn);
        tab->setObjectName(QLatin1String(tabs[t].name));
        tab->move(6, tabs[t].top);
        Tabs[t] = tab;
        // The index is captured by value, so each tab chooses its own page.
        connect(tab, &NavTab::Clicked, this, [this, t] { ChooseTab(Tab(t)); });
        // Only the entered tab keeps Hover; every tab is repainted so the previous hover fill
        // disappears.
        connect(tab, &NavTab::Entered, this, [this, t] {
            for (NavTab* other : Tabs) {
                other->Hover = other == Tabs[t];
                other->update();
            }
        });
        // One page per tab, each a direct child of the panel, hidden until ChooseTab shows it;
        // filters and tracking let moves over empty page space clear hover.
        Pages[t] = new QWidget(this);
        Pages[t]->setObjectName(QLatin1String(pageNames[t]));
        Pages[t]->installEventFilter(this);
        Pages[t]->setMouseTracking(true);
        Pages[t]->hide();
    }

    // Master-data strip
    PanZl = new QWidget(this);
    PanZl->setObjectName(QStringLiteral("PanZl"));
    PanZl->installEventFilter(this);
    PanZl->setMouseTracking(true);
    // A 2-pixel line at the bottom, shown on tabs that have no strip.
    BottomLine = new QWidget(this);
    BottomLine->setObjectName(QStringLiteral("BottomLine"));
    BottomLine->setAutoFillBackground(true);
    QPalette lp = BottomLine->palette();
    lp.setColor(QPalette::Window, QColor(0x9F, 0xB9, 0xD9));
    BottomLine->setPalette(lp);
    BottomLine->installEventFilter(this);
    BottomLine->setMouseTracking(true);
    static const struct
    {
        const char* name;
        const char* caption;
        const char* menu;
        int glyph;
    } strip[] = {
        {"Goodszl", "商品资料", "N103", GBox},    {"khzl", "客户资料", "N163", GPeople},
        {"gyszl", "供应商资料", "N164", GPeople}, {"ckzl", "仓库资料", "N166", GStock},
        {"zhzl", "结算账户", "N23", GMoney},      {"ygzl", "员工资料", "N21", GPeople},
        {"bmzl", "部门资料", "N20", GDept},
    };
    for (const auto& s : strip) {
        auto* b = new NavButton(QString::fromUtf8(s.caption), s.glyph, PanZl);
        b->setObjectName(QLatin1String(s.name));
        // Strip buttons are smaller than page buttons; layoutStrip reads Goodszl's width.
        b->setFixedSize(70, 68);
        // Each strip button is known by name for layout and by its menu code for clicks and
        // SyncEnabled.
        m_parts.insert(QLatin1String(s.name), b);
        m_menuOf.insert(QLatin1String(s.name), QLatin1String(s.menu));
        const QString menu = QLatin1String(s.menu);
        connect(b, &QAbstractButton::clicked, this, [this, menu] { ClickMenu(menu); });
    }

    // Report links
    PanRight = new QWidget(this);
    PanRight->setObjectName(QStringLiteral("PanRight"));
    PanRight->setAutoFillBackground(true);
    QPalette rp = PanRight->palette();
    rp.setColor(QPalette::Window, QColor(0xEE, 0xF3, 0xF9));
    PanRight->setPalette(rp);

    // Pages: buttons with the menu items they click.
    addButton(Qc, "qcsetup", "帐套设置", GGear, "N4");
    addButton(Qc, "btqczl", "基础资料", GList, QString());
    addButton(Qc, "btqcgoods", "期初库存", GStock, "N18");
    addButton(Qc, "btqcys", "期初应收余额", GMoney, "N31");
    addButton(Qc, "btqcyf", "期初应付余额", GMoney, "N167");
    addButton(Qc, "btqcbank", "期初账户余额", GMoney, "N168");
    addButton(Qc, "btsysstat", "启用帐套", GStart, "N48");
    addArrow(Qc, "qcArrow", NavArrow::Right);
    addArrow(Qc, "qcBracket1", NavArrow::BracketOpen);
    addArrow(Qc, "qcBracket2", NavArrow::BracketClose);
    // The opening page keeps its design lefts; only the tops follow the size.
    for (const auto& [name, left] : QList<QPair<const char*, int>>{{"qcsetup", 150},
                                                                   {"qcArrow", 242},
                                                                   {"btqczl", 282},
                                                                   {"qcBracket1", 372},
                                                                   {"btqcgoods", 410},
                                                                   {"btqcys", 410},
                                                                   {"btqcyf", 410},
                                                                   {"btqcbank", 410},
                                                                   {"qcBracket2", 502},
                                                                   {"btsysstat", 540}})
        p(QLatin1String(name))->move(left, 0);

    addButton(Xs, "BtXSDD", "销售订单", GBill, "N42");
    addButton(Xs, "BTXSCK", "销售单", GBill, "N43");
    addButton(Xs, "BtXSStock", "即时库存", GStock, "a2");
    addButton(Xs, "BtXSSKD", "收款单", GMoney, "N55");
    addButton(Xs, "BtXSTH", "销售退货单", GBack, "N44");
    addButton(Xs, "btwtdx", "委托代销单", GBill, "N98");
    addButton(Xs, "btkhxy", "客户协议价", GList, "N118");
    addButton(Cg, "Btcgdd", "采购订单", GBill, "N38");
    addButton(Cg, "BtCgrk", "采购单", GBill, "N39");
    addButton(Cg, "BtCGStock", "即时库存", GStock, "a2");
    addButton(Cg, "BtCgFkd", "付款单", GMoney, "N56");
    addButton(Cg, "BtCgTh", "采购退货单", GBack, "N40");
    addButton(Cg, "Btgjrk", "受托入库单", GBill, "N41");
    // Sales and purchase pages get the same five arrows, named with "xs" or "cg", which
    // layoutPages looks up by those names.
    for (Tab t : {Xs, Cg}) {
        const QString s = t == Xs ? QStringLiteral("xs") : QStringLiteral("cg");
        addArrow(t, s + QStringLiteral("Arrow1"), NavArrow::Right);
        addArrow(t, s + QStringLiteral("Arrow2"), NavArrow::Right);
        addArrow(t, s + QStringLiteral("Arrow3"), NavArrow::Down);
        addArrow(t, s + QStringLiteral("Arrow4"), NavArrow::UpRight);
        addArrow(t, s + QStringLiteral("Arrow5"), NavArrow::DownRight);
    }
    addButton(Ck, "BtQtck", "其他出库单", GBill, "N50");
    addButton(Ck, "BtCkPd", "库存盘点单", GList, "N47");
    addButton(Ck, "BtCkDB", "仓库调拨单", GStock, "N46");
    addButton(Ck, "BtQtrk", "其他入库单", GBill, "N49");
    addButton(Ck, "BtSPTJ", "商品调价单", GMoney, "N53");
    addButton(Ck, "BtZZCX", "组装拆卸单", GBox, "N170");
    addButton(Zj, "BtQtfk", "其他付款单", GMoney, "N60");
    addButton(Zj, "BtZjDb", "资金调拨单", GMoney, "N61");
    addButton(Zj, "BtFkd", "付款单", GMoney, "N56");
    addButton(Zj, "BtHXD", "核销单", GList, "N51");
    addButton(Zj, "BtQtsk", "其他收款单", GMoney, "N59");
    addButton(Zj, "BtFree", "费用支出单", GBill, "N58");
    addButton(Zj, "BtSKD", "收款单", GMoney, "N55");
    addButton(Hy, "HySet", "会员设置", GGear, "N109");
    addButton(Hy, "Hycz", "储值管理", GMoney, "N83");
    addButton(Hy, "HYLB", "会员卡类别", GCard, "N62");
    addButton(Hy, "HyZl", "会员资料", GPeople, "N63");
    addButton(Hy, "HyCard", "卡状态管理", GCard, QString());
    addButton(Hy, "HyJF", "积分管理", GChart, "N84");
    addButton(Hy, "HYUP", "短信中心", GList, "N100");
    // Three downward and two rightward arrows, placed by the vertical and horizontal helpers in
    // layoutPages.
    addArrow(Hy, "hyArrow1", NavArrow::Down);
    addArrow(Hy, "hyArrow2", NavArrow::Down);
    addArrow(Hy, "hyArrow3", NavArrow::Down);
    addArrow(Hy, "hyArrow4", NavArrow::Right);
    addArrow(Hy, "hyArrow5", NavArrow::Right);
    addButton(Fx, "btfx1", "经营状况分析表", GChart, "J1");
    addButton(Fx, "btfx2", "资产负债分析表", GChart, "j2");
    addButton(Fx, "btfx3", "日销售统计表", GChart, "j3");
    addButton(Fx, "btfx4", "月度业务金额表", GChart, "j6");
    addButton(Fx, "btfx5", "月度销售统计表", GChart, "j7");
    addButton(Fx, "btfx6", "月度经营状况表", GChart, "N117");
    addButton(Sys, "BtSysSetup", "帐套设置", GGear, "N4");
    addButton(Sys, "BtLogs", "系统日志", GList, "N5");
    addButton(Sys, "BtUser", "用户管理", GPeople, "N2");
    addButton(Sys, "BtPass", "密码修改", GCard, "N1");
    addButton(Sys, "btyj", "月度结账", GBill, "N12");
    addButton(Sys, "btsms", "短信中心", GList, "N100");

    // Context menus of "基础资料" and "卡状态管理".
    auto popup = [this](const QList<QPair<QString, QString>>& items) {
        // Each action carries its menu code in data(), which watch and SyncEnabled read back.
        auto* m = new QMenu(this);
        for (const auto& [caption, menu] : items) {
            QAction* a = m->addAction(caption);
            a->setData(menu);
            // The code is copied into the lambda so each action keeps its own.
            connect(a, &QAction::triggered, this, [this, menu = menu] { ClickMenu(menu); });
        }
        return m;
    };
    PopupMenu1 = popup({{QStringLiteral("商品资料"), QStringLiteral("N103")},
                        {QStringLiteral("仓库资料"), QStringLiteral("N166")},
                        {QStringLiteral("客户资料"), QStringLiteral("N163")},
                        {QStringLiteral("供应商资料"), QStringLiteral("N164")},
                        {QStringLiteral("结算账户资料"), QStringLiteral("N23")},
                        {QStringLiteral("部门资料"), QStringLiteral("N20")},
                        {QStringLiteral("员工资料"), QStringLiteral("N21")},
                        {QStringLiteral("数据字典"), QStringLiteral("N89")}});
    PopupMenu2 = popup({{QStringLiteral("会员卡挂失"), QStringLiteral("N85")},
                        {QStringLiteral("会员卡解挂"), QStringLiteral("N86")},
                        {QStringLiteral("会员换卡"), QStringLiteral("N87")},
                        {QStringLiteral("会员续卡"), QStringLiteral("N91")},
                        {QStringLiteral("卡密码修改"), QStringLiteral("N97")},
                        {QStringLiteral("卡密码重置"), QStringLiteral("N99")},
                        {QStringLiteral("会员退卡"), QStringLiteral("N92")}});
    connect(static_cast<NavButton*>(p(QStringLiteral("btqczl"))), &QAbstractButton::clicked, this,
            [this] { PopupMenu1->popup(QCursor::pos()); });
    connect(static_cast<NavButton*>(p(QStringLiteral("HyCard"))), &QAbstractButton::clicked, this,
            [this] { PopupMenu2->popup(QCursor::pos()); });

    auto link = [](const char* caption, const char* menu) {
        return QPair<QString, QString>(QString::fromUtf8(caption), QLatin1String(menu));
    };
    // Only sales, purchase, stock, funds and member tabs get link lists; the other LinkLists and
    // LinkBars entries are tested for null wherever they are used.
    addLinks(Xs, {link("单据查询中心", "a1"),    link("即时库存查询", "a2"),
                  link("销售排行榜", "x1"),      link("销售订单汇总表", "x2"),
                  link("销售订单明细表", "x3"),  link("销售订单执行情况表", "x4"),
                  link("商品销售汇总表", "x5"),  link("商品销售明细表", "x6"),
                  link("销售退货汇总表", "x7"),  link("销售退货明细表", "x8"),
                  link("委托代销汇总表", "x9"),  link("委托代销明细表", "x10"),
                  link("销售收款一览表", "x12"), link("销售毛利汇总表", "x13"),
                  link("销售毛利明细表", "x14"), link("业务员业绩分析表", "x15"),
                  link("日销售统计表", "j3"),    link("月度销售统计表", "j7"),
                  link("应收账款汇总表", "z1"),  link("应收账款明细表", "z2")});
    addLinks(Cg,
             {link("单据查询中心", "a1"), link("即时库存查询", "a2"), link("采购订单汇总表", "C1"),
              link("采购订单明细表", "c2"), link("采购订单执行情况表", "c3"),
              link("采购单汇总表", "c4"), link("采购单明细表", "c5"), link("采购退货汇总表", "c6"),
              link("采购退货明细表", "c7"), link("受托入库汇总表", "c8"),
              link("受托入库明细表", "c9"), link("采购付款一览表", "c11"),
              link("采购价格分析表", "c12"), link("应付账款汇总表", "z3"),
              link("应付账款明细表", "z4")});
    addLinks(Ck,
             {link("单据查询中心", "a1"), link("即时库存查询", "a2"), link("库存分布状况表", "k2"),
              link("商品收发汇总表", "k3"), link("商品收发明细表", "k4"),
              link("收发业务汇总表", "k5"), link("其它出库查询表", "k6"),
              link("其它入库查询表", "k7"), link("仓库调拨查询表", "k8"),
              link("库存盘点查询表", "k9"), link("商品调价查询表", "k10"),
              link("组装拆卸查询表", "k13"), link("月度业务金额表", "j6")});
    addLinks(Zj, {link("单据查询中心", "a1"), link("应收账款汇总表", "z1"),
                  link("应收账款明细表", "z2"), link("应付账款汇总表", "z3"),
                  link("应付账款明细表", "z4"), link("结算账户余额表", "z5"),
                  link("账户收支明细表", "z6"), link("收款一览表", "z7"), link("付款一览表", "z8"),
                  link("往来对账单", "z9"), link("收支明细表", "z16"),
                  link("其它收支查询表", "z10"), link("资金调拨查询表", "z11"),
                  link("往来核销查询表", "z12"), link("财务调账查询表", "z13"),
                  link("费用支出汇总表", "z14"), link("费用支出明细表", "z15"),
                  link("经营状况分析表", "J1"), link("资产负债分析表", "j2")});
    addLinks(Hy, {link("会员操作记录表", "N78"), link("储值积分明细表", "N110"),
                  link("会员消费明细表", "N80"), link("积分兑换记录表", "N106"),
                  link("短信发送记录表", "N108")});

    // Buttons and links follow the enabled state of their menu items, which
    // changes as modules wire their windows.
    QSet<QAction*> watched;
    auto watch = [&](const QString& item) {
        // Without a lookup function or with an empty code nothing is watched.
        QAction* a = m_menuItem && !item.isEmpty() ? m_menuItem(item) : nullptr;
        if (a && !watched.contains(a)) {
            watched.insert(a);
            connect(a, &QAction::changed, this, &TDhfrm::SyncEnabled);
        }
    };
    for (const QString& item : std::as_const(m_menuOf))
        watch(item);
    for (QMenu* m : {PopupMenu1, PopupMenu2})
        for (QAction* a : m->actions())
            watch(a->data().toString());
    // Runs once now so parts start out matching the current state of their menu items.
    SyncEnabled();
}

NavButton* TDhfrm::addButton(Tab page, const QString& name, const QString& caption, int glyph,
                             const QString& menu)
{
    // The button belongs to its page and is registered by name for layout.
    auto* b = new NavButton(caption, glyph, Pages[page]);
    b->setObjectName(name);
    m_parts.insert(name, b);
    if (!menu.isEmpty()) {
        m_menuOf.insert(name, menu);
        connect(b, &QAbstractButton::clicked, this, [this, menu] { ClickMenu(menu); });
    }
    return b;
}

NavArrow* TDhfrm::addArrow(Tab page, const QString& name, NavArrow::Kind kind)
{
    // Arrows carry no menu code; they are registered only so layoutPages can find them by name.
    auto* a = new NavArrow(kind, Pages[page]);
    a->setObjectName(name);
    m_parts.insert(name, a);
    return a;
}

void TDhfrm::addLinks(Tab tab, const QList<QPair<QString, QString>>& links)
{
    // Indexed by Tab, with null for tabs that have no link list; only the five named tabs may be
    // passed here.
    static const char* listNames[TabCount] = {nullptr,     "FindXsPan", "FindCgPan", "FindCkPan",
                                              "FindZjPan", "FindHYpan", nullptr,     nullptr};
    static const char* barNames[TabCount] = {nullptr, "xsBan", "CgBan", "CKban",
                                             "ZJban", "Hyban", nullptr, nullptr};
    auto* list = new QWidget(PanRight);
    list->setObjectName(QLatin1String(listNames[tab]));
    // The list is 20 pixels plus 24 per link high; 20 links give 500, with labels at 12, 36 and so
    // on up to 468.
    list->setGeometry(0, 0, LinkColumnWidth, 20 + int(links.size()) * 24);
    list->installEventFilter(this);
    list->setMouseTracking(true);
    auto* bar = new QWidget(list);
    bar->setObjectName(QLatin1String(barNames[tab]));
    bar->setAutoFillBackground(true);
    QPalette bp = bar->palette();
    bp.setColor(QPalette::Window, QColor(0xC9, 0xDD, 0xF4));
    bar->setPalette(bp);
    // The highlight bar is 20 high and hidden until a link is entered; eventFilter moves it to 4
    // above that link and lowers it beneath the labels.
    bar->setGeometry(1, 0, LinkColumnWidth - 2, 20);
    bar->hide();
    LinkLists[tab] = list;
    LinkBars[tab] = bar;
    int top = 12;
    int n = 0;
    for (const auto& [caption, menu] : links) {
        auto* l = new QLabel(caption, list);
        // Names such as "link:FindXsPan:0" are unique per list and position; eventFilter
        // recognises links by the "link:" prefix and finds their code by this name.
        const QString name = QStringLiteral("link:%1:%2").arg(list->objectName()).arg(n++);
        l->setObjectName(name);
        l->setCursor(Qt::PointingHandCursor);
        l->setGeometry(16, top, LinkColumnWidth - 20, 14);
        l->setStyleSheet(LinkStyle);
        l->installEventFilter(this);
        m_parts.insert(name, l);
        m_menuOf.insert(name, menu);
        top += 24;
    }
    // The list shows only while its tab is current.
    list->hide();
}

void TDhfrm::ClickMenu(const QString& item)
{
    // An item the lookup does not know, or a panel without a lookup, makes the click do nothing.
    QAction* a = m_menuItem ? m_menuItem(item) : nullptr;
    if (!a)
        return;
    // A hidden item still runs; a disabled one does nothing (trigger()
    // refuses an item that was disabled, even when it is also hidden).
    if (!a->isVisible() || a->isEnabled())
        a->trigger();
}

bool TDhfrm::MenuLive(const QString& item) const
{
    // A missing action or empty code counts as not live, so the part is disabled.
    const QAction* a = m_menuItem && !item.isEmpty() ? m_menuItem(item) : nullptr;
    // A hidden item reads as disabled whatever it was set to; trigger()
    // decides for it, as ClickMenu does.
    return a && (a->isEnabled() || !a->isVisible());
}

void TDhfrm::SyncEnabled()
{
    // Covers every part with a menu code: strip buttons, page buttons and links; a name with no
    // part is skipped, and a part already in the right state is left alone.
    for (auto it = m_menuOf.cbegin(); it != m_menuOf.cend(); ++it) {
        QWidget* w = m_parts.value(it.key());
        const bool live = MenuLive(it.value());
        if (!w || w->isEnabled() == live)
            continue;
        w->setEnabled(live);
        // Links change their cursor here; NavButton changes its own in changeEvent.
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The two buttons that open a context menu are live while any of its
    // items is.
    const QPair<const char*, QMenu*> popups[] = {{"btqczl", PopupMenu1}, {"HyCard", PopupMenu2}};
    for (const auto& [button, menu] : popups) {
        bool any = false;
        for (QAction* a : menu->actions()) {
            const bool live = MenuLive(a->data().toString());
            // The context menus' own actions are enabled to match their items.
            a->setEnabled(live);
            any = any || live;
        }
        // The two popup buttons have no menu code, so they are set only here.
        p(QLatin1String(button))->setEnabled(any);
    }
}

void TDhfrm::othhelpClick()
{
    // The same start page as the main menu's "帮助主题".
    if (m_menuItem && m_menuItem(QStringLiteral("N158")))
        m_menuItem(QStringLiteral("N158"))->trigger();
    else
        ShowInfo(QStringLiteral("帮助文件损坏，请重新安装程序！"));
}

void TDhfrm::fitToArea()
{
    // The size source is tried in order: the MDI area without its scroll bars, the stored screen
    // size, then the primary screen.
    QSize base;
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The area's size without its scroll bars: a page that fills it needs
    // none, and bars that come and go for other windows do not move it.
    if (sub && sub->mdiArea())
        base = sub->mdiArea()->contentsRect().size();
    if (base.isEmpty() && PubState.ScreenWidth > 0 && PubState.ScreenHeight > 0)
        base = QSize(PubState.ScreenWidth, PubState.ScreenHeight);
    if (base.isEmpty() && QGuiApplication::primaryScreen())
        base = QGuiApplication::primaryScreen()->size();
    // In the main window the page fills the MDI area and follows it; the
    // screen-derived size is for a page shown on its own.
    const bool inArea = sub && sub->mdiArea() && !base.isEmpty();
    // Inside an MDI area the page takes the area's full size; otherwise PanelSize takes a share of
    // the screen.
    const QSize size = inArea ? base : PanelSize(base.width(), base.height());
    if (sub) {
        // The subwindow loses its frame and sits at the area's corner.
        sub->setWindowFlags(Qt::FramelessWindowHint);
        sub->resize(size);
        sub->move(0, 0);
        sub->show();
        // The main window reaches its final size after the panel opens
        // (maximising is up to the window manager): follow the area.
        if (sub->mdiArea() && !m_followsArea) {
            // m_followsArea makes the filter go on only once; eventFilter's Resize branch then
            // calls fitToArea on every viewport resize.
            sub->mdiArea()->viewport()->installEventFilter(this);
            m_followsArea = true;
        }
    } else if (!size.isEmpty()) {
        resize(size);
    }
    // Called directly so the layout is redone even when the size did not change and no resize
    // event follows.
    FormResize();
}

void TDhfrm::FormShow()
{
    fitToArea();
    VersionLabel->setText(Version);
    VersionShadow->setText(Version);
    // The system counts as started only when the options are open and the started option is set;
    // otherwise only the opening and system tabs apply.
    const bool started = DmFrm && DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
    if (started) {
        for (int t = 0; t < TabCount; ++t)
            Tabs[t]->setVisible(t != Qc);
        Tabs[Sys]->move(6, 299);
        ChooseTab(Xs);
    } else {
        for (int t = 0; t < TabCount; ++t)
            Tabs[t]->setVisible(t == Qc || t == Sys);
        // Before start, the system tab sits 3 pixels under the opening tab: 40 + 43 + 3 = 86.
        Tabs[Sys]->move(6, Tabs[Qc]->y() + Tabs[Qc]->height() + 3);
        ChooseTab(Qc);
    }
}

void TDhfrm::ChooseTab(Tab tab)
{
    const bool withLinks = tab == Xs || tab == Cg || tab == Ck || tab == Zj || tab == Hy;
    // For users with UserMod 1 an option can hide the report links on every tab.
    const bool operatorNoFind = PubState.UserMod == 1 && DmFrm && DmFrm->ADOSys.IsOpen() &&
                                DmFrm->ADOSys.Bool(Opt::IsCzyNofind);
    PanRight->setVisible(withLinks && !operatorNoFind);
    const bool withStrip = tab == Xs || tab == Cg || tab == Ck || tab == Zj;
    PanZl->setVisible(withStrip);
    BottomLine->setVisible(!withStrip);
    // Every tab is reset first, so only the chosen one ends up current and bold.
    for (NavTab* t : Tabs) {
        t->Hover = false;
        t->SetCurrent(false);
        t->SetBoldCaption(false);
        t->update();
    }
    for (QWidget* page : Pages)
        page->hide();
    for (QWidget* list : LinkLists)
        if (list)
            list->hide();
    clearLinkHighlight();
    m_current = tab;
    Pages[tab]->show();
    if (LinkLists[tab])
        LinkLists[tab]->show();
    // FormResize reads which of PanRight, PanZl and the pages are visible, so it must follow the
    // visibility changes above.
    FormResize();
    Tabs[tab]->SetCurrent(true);
    Tabs[tab]->SetBoldCaption(true);
    if (withStrip) {
        // Of the seven strip buttons four show: goods, one per tab (customers, suppliers,
        // warehouses or accounts), staff and departments.
        static const char* all[] = {"Goodszl", "khzl", "gyszl", "ckzl", "zhzl", "ygzl", "bmzl"};
        for (const char* n : all)
            p(QLatin1String(n))->hide();
        const char* second = tab == Xs ? "khzl" : tab == Cg ? "gyszl" : tab == Ck ? "ckzl" : "zhzl";
        for (const char* n : {"Goodszl", second, "ygzl", "bmzl"})
            p(QLatin1String(n))->show();
    }
}

void TDhfrm::FormResize()
{
    const int W = width(), H = height();
    PanTop->setGeometry(0, 0, W, BannerHeight);
    // The help label keeps 65 pixels from the banner's right edge.
    othhelp->move(PanTop->width() - 65, othhelp->y());
    tabColumn->setGeometry(0, BannerHeight, TabColumnWidth, H - BannerHeight);
    // The page loses the link column only when it shows: a 1014 by 621 window with links and strip
    // leaves a page of 1014 - 191 - 180 = 643 by 621 - 86 - 112 = 423.
    const int right = PanRight->isVisibleTo(this) ? LinkColumnWidth : 0;
    const int pageW = std::max(0, W - TabColumnWidth - right);
    const int strip = PanZl->isVisibleTo(this) ? StripHeight : 0;
    const int pageH = std::max(0, H - BannerHeight - strip);
    // The link column is placed even when hidden, so it is ready when a tab shows it.
    PanRight->setGeometry(W - LinkColumnWidth, BannerHeight, LinkColumnWidth, H - BannerHeight);
    for (QWidget* page : Pages)
        page->setGeometry(TabColumnWidth, BannerHeight, pageW, pageH);
    PanZl->setGeometry(TabColumnWidth, H - StripHeight, pageW, StripHeight);
    BottomLine->setGeometry(TabColumnWidth, H - 2, pageW, 2);
    for (QWidget* bar : LinkBars)
        if (bar)
            bar->move(1, bar->y());
    // Both read the sizes just set, so they run last.
    layoutStrip();
    layoutPages();
}

void TDhfrm::layoutStrip()
{
    if (!PanZl->isVisibleTo(this))
        return;
    const int W = PanZl->width();
    // Four slots at fifths of the strip width, each shifted left by a quarter of a button: with
    // width 643, q is R(128.6)=129 and c is R(17.5)=18, so goods sits at 111, the per-tab button
    // at 240, staff at 369 and departments at 498.
    const int q = R(W / 5.0);
    const int c = R(p(QStringLiteral("Goodszl"))->width() / 4.0);
    for (QWidget* b : PanZl->findChildren<NavButton*>())
        b->move(b->x(), 16);
    auto at = [&](const char* n, int left) { p(QLatin1String(n))->move(left, 16); };
    at("Goodszl", q - c);
    for (const char* n : {"khzl", "gyszl", "ckzl", "zhzl"})
        at(n, 2 * q - c);
    at("ygzl", 3 * q - c);
    at("bmzl", 4 * q - c);
}

namespace {
// Middle of the gap between edge a and edge b, less half the part's size.
int gapMid(int a, int b, int size)
{
    // Centres a part in the gap between a and b: a 30-wide part between 100 and 160 gets 100 + 30
    // - 15 = 115, spanning 115 to 145.
    return a + R((b - a) / 2.0) - R(size / 2.0);
}
} // namespace

void TDhfrm::layoutPages()
{
    auto top = [](QWidget* w, int t) { w->move(w->x(), t); };
    auto left = [](QWidget* w, int l) { w->move(l, w->y()); };

    // Sales and purchase share one plan.
    for (Tab t : {Xs, Cg}) {
        if (!Pages[t]->isVisibleTo(this))
            continue;
        const double W = Pages[t]->width(), H = Pages[t]->height();
        const bool xs = t == Xs;
        QWidget* order = p(xs ? QStringLiteral("BtXSDD") : QStringLiteral("Btcgdd"));
        QWidget* bill = p(xs ? QStringLiteral("BTXSCK") : QStringLiteral("BtCgrk"));
        QWidget* stock = p(xs ? QStringLiteral("BtXSStock") : QStringLiteral("BtCGStock"));
        QWidget* pay = p(xs ? QStringLiteral("BtXSSKD") : QStringLiteral("BtCgFkd"));
        QWidget* back = p(xs ? QStringLiteral("BtXSTH") : QStringLiteral("BtCgTh"));
        QWidget* below = p(xs ? QStringLiteral("btwtdx") : QStringLiteral("Btgjrk"));
        const int h = order->height(), w = order->width();
        // With a page 423 high and buttons 82 high, the order row top is R(211.5)=212 - 41 -
        // R(42.3)=42, giving 129; pay sits at 106 - 41 - 21 = 44, back at 212 + 106 - 41 - 21 =
        // 256 and below at 256 + R(25.6)=282.
        const int orderTop = R(H / 2) - R(h / 2.0) - R(H / 2 * 0.2);
        for (QWidget* b : {order, bill, stock})
            top(b, orderTop);
        top(pay, R(H / 4) - R(pay->height() / 2.0) - R(H / 2 * 0.1));
        top(back, R(H / 2) + R(H / 4) - R(back->height() / 2.0) - R(H / 2 * 0.1));
        // below is placed from back's top, so back must be placed first.
        top(below, back->y() + R(back->y() * 0.1));
        // Columns are centred on odd eighths of the width: with width 643, e is R(80.375)=80 and
        // the lefts are 39, 199, 359 and 519.
        const int e = R(W / 8);
        left(order, e - R(w / 2.0));
        left(bill, 3 * e - R(bill->width() / 2.0));
        left(stock, 5 * e - R(stock->width() / 2.0));
        left(pay, 7 * e - R(pay->width() / 2.0));
        // back takes pay's column and below takes bill's, so both follow the lefts set just
        // before.
        left(back, pay->x());
        left(below, bill->x());
        if (xs) {
            QWidget* khxy = p(QStringLiteral("btkhxy"));
            top(khxy, below->y());
            left(khxy, order->x());
        }
        const QString s = xs ? QStringLiteral("xs") : QStringLiteral("cg");
        QWidget* a1 = p(s + QStringLiteral("Arrow1"));
        QWidget* a2 = p(s + QStringLiteral("Arrow2"));
        QWidget* a3 = p(s + QStringLiteral("Arrow3"));
        QWidget* a4 = p(s + QStringLiteral("Arrow4"));
        QWidget* a5 = p(s + QStringLiteral("Arrow5"));
        // The 20-pixel-high right arrows are centred on the order row; all arrows come after the
        // buttons because they read their final positions.
        const int arrowTop = order->y() + R(h / 2.0) - 10;
        a1->move(gapMid(order->x() + w, bill->x(), a1->width()), arrowTop);
        a2->move(gapMid(bill->x() + bill->width(), stock->x(), a2->width()), arrowTop);
        // The down arrow is 20 wide, so its left is the bill's centre less 10, centred between the
        // bill and the button below it.
        a3->move(bill->x() + R(bill->width() / 2.0) - 10,
                 gapMid(bill->y() + bill->height(), below->y(), a3->height()));
        // The diagonal arrows fill the gaps from the stock button up to pay and down to back.
        a4->move(gapMid(stock->x() + stock->width(), pay->x(), a4->width()),
                 gapMid(pay->y() + pay->height(), stock->y(), a4->height()));
        a5->move(gapMid(stock->x() + stock->width(), back->x(), a5->width()),
                 gapMid(stock->y() + stock->height(), back->y(), a5->height()));
    }

    if (Pages[Ck]->isVisibleTo(this)) {
        const double W = Pages[Ck]->width(), H = Pages[Ck]->height();
        QWidget* qtck = p(QStringLiteral("BtQtck"));
        const int h = qtck->height();
        for (const char* n : {"BtQtck", "BtCkPd", "BtCkDB"})
            top(p(QLatin1String(n)), R(H / 3) - R(h / 2.0) - 20);
        for (const char* n : {"BtQtrk", "BtSPTJ", "BtZZCX"})
            top(p(QLatin1String(n)), 2 * R(H / 3) - R(h / 2.0) + 10);
        // Columns at quarters of the width: the first ends at f, the second is centred on 2f and
        // the third starts at 3f; width 643 gives f = R(160.75) = 161.
        const int f = R(W / 4);
        for (const char* n : {"BtQtck", "BtQtrk"})
            left(p(QLatin1String(n)), f - p(QLatin1String(n))->width());
        for (const char* n : {"BtCkPd", "BtSPTJ"})
            left(p(QLatin1String(n)), 2 * f - R(p(QLatin1String(n))->width() / 2.0));
        for (const char* n : {"BtCkDB", "BtZZCX"})
            left(p(QLatin1String(n)), 3 * f);
    }

    if (Pages[Zj]->isVisibleTo(this)) {
        const double W = Pages[Zj]->width(), H = Pages[Zj]->height();
        const int g = R(H / 4), f = R(W / 4);
        const int h = p(QStringLiteral("BtQtfk"))->height();
        for (const char* n : {"BtQtfk", "BtZjDb", "BtFkd"})
            top(p(QLatin1String(n)), g - R(h / 2.0));
        // The write-off button sits alone on the middle row, under the centre column.
        top(p(QStringLiteral("BtHXD")), 2 * g - R(h / 2.0));
        for (const char* n : {"BtQtsk", "BtFree", "BtSKD"})
            top(p(QLatin1String(n)), 3 * g - R(h / 2.0));
        for (const char* n : {"BtQtfk", "BtQtsk"})
            left(p(QLatin1String(n)), f - p(QLatin1String(n))->width());
        for (const char* n : {"BtZjDb", "BtHXD", "BtFree"})
            left(p(QLatin1String(n)), 2 * f - R(p(QLatin1String(n))->width() / 2.0));
        for (const char* n : {"BtFkd", "BtSKD"})
            left(p(QLatin1String(n)), 3 * f);
    }

    for (Tab t : {Sys, Fx}) {
        if (!Pages[t]->isVisibleTo(this))
            continue;
        const double W = Pages[t]->width(), H = Pages[t]->height();
        const int g = R(H / 4), f = R(W / 4);
        const char* const* names;
        static const char* sys[] = {"BtSysSetup", "BtLogs", "BtUser", "BtPass", "btyj", "btsms"};
        static const char* fx[] = {"btfx1", "btfx2", "btfx3", "btfx4", "btfx5", "btfx6"};
        names = t == Sys ? sys : fx;
        for (int i = 0; i < 6; ++i) {
            QWidget* b = p(QLatin1String(names[i]));
            // Six buttons in two rows of three, columns centred on each quarter of the width; the
            // second row's top is 2g plus half a button, so with height 423 and 82-pixel buttons
            // the rows start at 65 and 253.
            const int row = i / 3, col = i % 3 + 1;
            top(b, row == 0 ? g - R(b->height() / 2.0) : 2 * g + R(b->height() / 2.0));
            left(b, col * f - R(b->width() / 2.0));
        }
    }

    if (Pages[Hy]->isVisibleTo(this)) {
        const double W = Pages[Hy]->width(), H = Pages[Hy]->height();
        const int g = R(H / 4), f = R(W / 4);
        QWidget* lb = p(QStringLiteral("HYLB"));
        QWidget* zl = p(QStringLiteral("HyZl"));
        QWidget* set = p(QStringLiteral("HySet"));
        QWidget* cz = p(QStringLiteral("Hycz"));
        QWidget* card = p(QStringLiteral("HyCard"));
        QWidget* jf = p(QStringLiteral("HyJF"));
        QWidget* up = p(QStringLiteral("HYUP"));
        const int h = lb->height(), w = lb->width();
        // Three rows around quarters of the height: the top row raised by three quarters of a
        // button, the bottom row by a quarter.
        for (QWidget* b : {set, cz})
            top(b, g - R(3 * h / 4.0));
        for (QWidget* b : {lb, zl, card})
            top(b, R(H / 2) - R(h / 2.0));
        for (QWidget* b : {up, jf})
            top(b, 3 * g - R(h / 4.0));
        for (QWidget* b : {lb, set})
            left(b, f - w);
        for (QWidget* b : {zl, cz, jf})
            left(b, 2 * f - R(zl->width() / 2.0));
        for (QWidget* b : {card, up})
            left(b, 3 * f);
        // A vertical arrow is centred under the upper button and in the gap to the lower one; a
        // horizontal arrow sits in the gap between two buttons at the middle row's height.
        auto vertical = [&](const char* n, QWidget* upper, QWidget* lower) {
            QWidget* a = p(QLatin1String(n));
            a->move(upper->x() + R(upper->width() / 2.0) - R(a->width() / 2.0),
                    gapMid(upper->y() + upper->height(), lower->y(), a->height()));
        };
        auto horizontal = [&](const char* n, QWidget* first, QWidget* second) {
            QWidget* a = p(QLatin1String(n));
            a->move(gapMid(first->x() + first->width(), second->x(), a->width()),
                    lb->y() + R(h / 2.0) - R(a->height() / 2.0));
        };
        vertical("hyArrow1", set, lb);
        vertical("hyArrow2", cz, zl);
        vertical("hyArrow3", zl, jf);
        horizontal("hyArrow4", lb, zl);
        horizontal("hyArrow5", zl, card);
    }

    if (Pages[Qc]->isVisibleTo(this)) {
        const double H = Pages[Qc]->height();
        QWidget* zl = p(QStringLiteral("btqczl"));
        const int h = zl->height();
        // The opening page's middle row has its bottom on the page's half height; the four balance
        // buttons stack around btqcys with 10-pixel gaps.
        const int t = R(H / 2) - h;
        for (const char* n : {"btqczl", "btsysstat", "qcsetup"})
            top(p(QLatin1String(n)), t);
        QWidget* ys = p(QStringLiteral("btqcys"));
        top(ys, t - R(h / 2.0));
        QWidget* goods = p(QStringLiteral("btqcgoods"));
        top(goods, ys->y() - goods->height() - 10);
        QWidget* yf = p(QStringLiteral("btqcyf"));
        top(yf, ys->y() + ys->height() + 10);
        QWidget* bank = p(QStringLiteral("btqcbank"));
        top(bank, yf->y() + yf->height() + 10);
        for (const char* n : {"qcBracket1", "qcBracket2"}) {
            QWidget* b = p(QLatin1String(n));
            // Both brackets are centred on the middle row, then lowered by 20.
            top(b, zl->y() + R(h / 2.0) - R(b->height() / 2.0) + 20);
        }
        QWidget* setup = p(QStringLiteral("qcsetup"));
        // The 20-high arrow is centred on the setup button's height.
        top(p(QStringLiteral("qcArrow")), setup->y() + R(setup->height() / 2.0) - 10);
    }
}

void TDhfrm::clearLinkHighlight()
{
    for (int t = 0; t < TabCount; ++t) {
        if (!LinkLists[t])
            continue;
        // Hides every highlight bar and unbolds every label in every list, not only the current
        // tab's.
        LinkBars[t]->hide();
        for (QLabel* l : LinkLists[t]->findChildren<QLabel*>()) {
            QFont f = l->font();
            f.setBold(false);
            l->setFont(f);
        }
    }
}

void TDhfrm::clearHover()
{
    for (QWidget* page : Pages)
        for (NavButton* b : page->findChildren<NavButton*>())
            b->SetBold(false);
    for (NavButton* b : PanZl->findChildren<NavButton*>())
        b->SetBold(false);
    clearLinkHighlight();
    // The current tab keeps its bold caption; all lose the hover fill.
    for (NavTab* t : Tabs) {
        if (!t->IsCurrent())
            t->SetBoldCaption(false);
        t->Hover = false;
        t->update();
    }
}

bool TDhfrm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Resize) {
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        // Viewport resizes resize the panel; returning false lets the viewport handle the event
        // too.
        if (sub && sub->mdiArea() && watched == sub->mdiArea()->viewport()) {
            fitToArea();
            return false;
        }
    }
    // Enter counts as a move, so entering empty space clears highlighting at once.
    const bool move = e->type() == QEvent::MouseMove || e->type() == QEvent::Enter;
    if (watched == othhelp) {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
            QFont f = othhelp->font();
            f.setBold(e->type() == QEvent::Enter);
            f.setUnderline(e->type() == QEvent::Enter);
            othhelp->setFont(f);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            RunAction([this] { othhelpClick(); });
            // The release is consumed so the help click is handled only here.
            return true;
        }
        return false;
    }
    if (auto* l = qobject_cast<QLabel*>(watched);
        l && l->objectName().startsWith(QLatin1String("link:"))) {
        if (!l->isEnabled())
            return false; // no highlight and no click for a link without its window
        // Entering a link bolds it alone in its list and moves that list's bar under it.
        if (e->type() == QEvent::Enter) {
            QWidget* list = l->parentWidget();
            for (QLabel* other : list->findChildren<QLabel*>()) {
                QFont f = other->font();
                f.setBold(other == l);
                other->setFont(f);
            }
            for (int t = 0; t < TabCount; ++t)
                if (LinkLists[t] == list) {
                    LinkBars[t]->move(LinkBars[t]->x(), l->y() - 4);
                    LinkBars[t]->show();
                    LinkBars[t]->lower();
                }
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // Releasing on a link opens the menu item stored under the link's name; the event is
            // consumed.
            ClickMenu(m_menuOf.value(l->objectName()));
            return true;
        }
        return false;
    }
    if (!move)
        return TBaseMdifrm::eventFilter(watched, e);
    // Moving over empty page, strip or bottom-line space clears every hover highlight, since
    // buttons only set bold on entering and never clear it when left.
    if (watched == PanZl || watched == BottomLine ||
        std::find(std::begin(Pages), std::end(Pages), watched) != std::end(Pages)) {
        clearHover();
    } else if (watched == TabPicture) {
        for (NavTab* t : Tabs) {
            if (!t->IsCurrent())
                t->SetBoldCaption(false);
            t->Hover = false;
            t->update();
        }
    } else if (watched == PanTop) {
        // Moving over the banner away from the help label drops its bold and underline.
        QFont f = othhelp->font();
        f.setBold(false);
        f.setUnderline(false);
        othhelp->setFont(f);
    } else {
        // Moving over a list's background, between links, clears the link highlight.
        for (QWidget* list : LinkLists)
            if (list && watched == list)
                clearLinkHighlight();
    }
    return TBaseMdifrm::eventFilter(watched, e);
}

void TDhfrm::showEvent(QShowEvent* e)
{
    TBaseMdifrm::showEvent(e);
    // Setup and tab choice run only on the first show; later shows keep the current tab.
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

void TDhfrm::resizeEvent(QResizeEvent* e)
{
    TBaseMdifrm::resizeEvent(e);
    // Every size change redoes the whole layout.
    FormResize();
}

void TDhfrm::closeEvent(QCloseEvent* e)
{
    // The start page stays until the program ends.
    e->ignore();
}

} // namespace client
