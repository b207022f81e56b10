/*
 * Fits a one-line label into whatever width it gets by shortening its name parts with "…" while
 * its fixed parts stay whole. SetParts records the parts and the joined whole text. refit then
 * works out the shown text from the current width and font, and sets the tooltip; it runs again on
 * every resize, font change or style change. Each reader calls sync first, so a text set through
 * plain QLabel::setText is taken up as one fixed part before anything is measured or painted. The
 * size hints reserve room for the fixed words plus about a dozen characters per name, whatever the
 * actual name.
 */
#include "ElidedLabel.h"

#include "RichText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {
// Room a name gets in the size hint: about a dozen characters.
constexpr int kNameChars = 12;

QString joined(const QList<ElidedLabel::Part>& parts)
{
    QString s;
    for (const ElidedLabel::Part& p : parts)
        s += p.text;
    return s;
}
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // names are data
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::SetName(const QString& before, const QString& name, const QString& after)
{
    SetParts({{before, 0}, {name, 1}, {after, 0}});
}

void ElidedLabel::SetParts(const QList<Part>& parts)
{
    m_parts = parts;
    m_whole = joined(parts);
    setText(m_whole);
    refit();
    updateGeometry();
}

// A mismatch between text() and the cached whole is how a bypassing setText is noticed; on a match
// nothing is recomputed.
void ElidedLabel::sync() const
{
    if (text() == m_whole)
        return;
    m_whole = text();
    m_parts = {{m_whole, 0}};
    refit();
}

QString ElidedLabel::ShownText() const
{
    sync();
    return m_shown;
}

int ElidedLabel::extra() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int ElidedLabel::WholeWidth() const
{
    sync();
    return fontMetrics().horizontalAdvance(m_whole) + extra();
}

int ElidedLabel::LeastWidth() const
{
    // Each name counts as one "…", the narrowest that refit ever shortens a name to.
    return partsWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")));
}

int ElidedLabel::partsWidth(int nameRoom) const
{
    sync();
    const QFontMetrics fm = fontMetrics();
    int w = 0;
    for (const Part& p : std::as_const(m_parts))
        w += p.giveWay == 0 ? fm.horizontalAdvance(p.text)
                            : qMin(fm.horizontalAdvance(p.text), nameRoom);
    return w + extra();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    // The room for a name is twelve widths of one CJK character, independent of the actual name;
    // with a 12-pixel character, each name counts at most 144 pixels.
    return {partsWidth(fm.horizontalAdvance(QStringLiteral("帐")) * kNameChars),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The minimum is only one "…" plus margins, so a layout may squeeze even the fixed words;
    // refit then shortens the whole line.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + extra(), sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    refit();
}

void ElidedLabel::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        refit();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    sync();
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          m_shown, foregroundRole());
}

void ElidedLabel::refit() const
{
    const QFontMetrics fm = fontMetrics();
    const int room = contentsRect().width() - 2 * margin();
    const int dots = fm.horizontalAdvance(QStringLiteral("…"));
    QList<Part> shown = m_parts;
    QList<int> orders;
    for (const Part& p : std::as_const(shown))
        if (p.giveWay > 0 && !orders.contains(p.giveWay))
            orders << p.giveWay;
    std::sort(orders.begin(), orders.end());
    // The names give way in their order, each down to "…" before the next
    // one is touched; the fixed words stay whole.
    for (const int order : std::as_const(orders)) {
        for (Part& p : shown) {
            // The overflow is measured again on the whole joined line before each part, so later
            // parts of the same order are shortened only while the line still overflows.
            const int over = fm.horizontalAdvance(joined(shown)) - room;
            if (over <= 0)
                break;
            if (p.giveWay != order || p.text.isEmpty())
                continue;
            const int keep = qMax(dots, fm.horizontalAdvance(p.text) - over);
            p.text = fm.elidedText(p.text, Qt::ElideRight, keep);
            // elidedText returns an empty string when the width is below its ellipsis, so "…" is
            // put back to keep the name visibly marked as cut.
            if (p.text.isEmpty())
                p.text = QStringLiteral("…");
        }
    }
    m_shown = joined(shown);
    // Not even the fixed words fit: the whole is shortened, rather than
    // drawn past the label's edge.
    if (fm.horizontalAdvance(m_shown) > room)
        m_shown = fm.elidedText(m_whole, Qt::ElideRight, qMax(0, room));
    auto* self = const_cast<ElidedLabel*>(this);
    // The tooltip is cleared when nothing was cut. refit is const because sync calls it from const
    // getters, which is why it needs const_cast here.
    self->setToolTip(m_shown == m_whole ? QString() : RichTextOf(m_whole));
    self->update();
}
