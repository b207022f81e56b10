#include "ElidedLabel.h"

#include "RichText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace {
// Room a name gets in the size hint: about a dozen characters.
constexpr int kNameChars = 12;
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // names are data
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::SetName(const QString& before, const QString& name, const QString& after)
{
    m_before = before;
    m_name = name;
    m_after = after;
    setText(before + name + after);
    refit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    const int fixed = fm.horizontalAdvance(m_before + m_after);
    const int name =
        qMin(fm.horizontalAdvance(m_name), fm.horizontalAdvance(QStringLiteral("帐")) * kNameChars);
    return {fixed + name + m.left() + m.right() + 2 * margin(),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(QStringLiteral("…")) + m.left() + m.right() + 2 * margin(),
            sizeHint().height()};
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
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          m_shown, foregroundRole());
}

void ElidedLabel::refit()
{
    const QString whole = m_before + m_name + m_after;
    const QFontMetrics fm = fontMetrics();
    const int room = contentsRect().width() - 2 * margin();
    if (fm.horizontalAdvance(whole) <= room) {
        m_shown = whole;
    } else if (const int nameRoom = room - fm.horizontalAdvance(m_before + m_after);
               nameRoom >= fm.horizontalAdvance(QStringLiteral("…"))) {
        m_shown = m_before + fm.elidedText(m_name, Qt::ElideRight, nameRoom) + m_after;
    } else {
        // Not even the fixed words fit: the whole is shortened, rather
        // than drawn past the label's edge.
        m_shown = fm.elidedText(whole, Qt::ElideRight, qMax(0, room));
    }
    setToolTip(m_shown == whole ? QString() : RichTextOf(whole));
    update();
}
