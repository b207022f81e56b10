/*
 * Keeps a funds bill's line list in a DataSet and works its amounts as whole Micros. FundsRules
 * names the columns for a bill code, and FundsLineCalc reads and writes cells only through those
 * names. Micro and SetMicro convert between the stored doubles and Micros. ParseAmount and
 * AmountText turn editor text into Micros and back for FilterKey and TakeTyped. Open must run
 * first, because it lays out the columns every other method reads. Total, Spread and AutoAllocate
 * fill the this-amount column from open amounts, AddOpenItem copies picked open items in, and
 * EngineLines exports the rows.
 */
#include "FundsLines.h"

#include "DataSet.h"

#include <QRegularExpression>

using Engine::FromMicros;
using Engine::Micros;
using Engine::ToMicros;

// Builds one of two layouts: source-bill lines keyed by Oldbillnum with done, open and this
// columns, or item lines keyed by an item name with Unitsum. The code is matched exactly and
// case-sensitively, and an unmatched code leaves every field name and the field list empty. Item
// lines leave openField empty, and CheckLine, OpenTotal and Total test that to skip open-amount
// work.
FundsLineRules FundsRules(const QString& code, int tabtype)
{
    FundsLineRules r;
    r.code = code;
    r.tabtype = tabtype;
    // The order of `fields` set here is the column order that Open lays out and EngineLines
    // exports.
    auto source = [&](const char* done, const char* open, const char* now) {
        r.keyField = r.codeField = QStringLiteral("Oldbillnum");
        r.doneField = QLatin1String(done);
        r.openField = QLatin1String(open);
        r.thisField = QLatin1String(now);
        r.fields = {QStringLiteral("Oldbillnum"),
                    QStringLiteral("Oldbilldate"),
                    QStringLiteral("Oldbilltype"),
                    QStringLiteral("Oldbilltypenum"),
                    QStringLiteral("Mxbilltype"),
                    QStringLiteral("Mxbilltypenum"),
                    QStringLiteral("OldTotSum"),
                    QStringLiteral("OldYhSum"),
                    r.doneField,
                    r.openField,
                    r.thisField,
                    QStringLiteral("Rem")};
    };
    // The item name is the key that a line must have, and the item number is kept as codeField;
    // doneField and openField stay empty.
    auto item = [&](const char* name, const char* num) {
        r.keyField = QLatin1String(name);
        r.codeField = QLatin1String(num);
        r.thisField = QStringLiteral("Unitsum");
        r.fields = {r.codeField, r.keyField, r.thisField, QStringLiteral("Rem")};
    };
    if (code == QLatin1String("CGFK"))
        source("YesPay", "NoPay", "ThisPay");
    else if (code == QLatin1String("XSSK"))
        source("YesGet", "NoGet", "ThisGet");
    else if (code == QLatin1String("ZJHX"))
        source("YesHx", "NoHx", "ThisHx");
    else if (code == QLatin1String("QTFK"))
        item("Payitems", "Payitemsnum");
    else if (code == QLatin1String("QTSK"))
        item("Getitems", "Getitemsnum");
    else if (code == QLatin1String("FARE"))
        item("Fareitems", "Fareitemsnum");
    return r;
}

// Blank or all-space text counts as 0 and succeeds. The pattern accepts forms such as "5.", ".5"
// and "-.5", and refuses ".", "-" and "+" on their own, so " -.5 " parses to -0.5 and is handed to
// ToMicros.
bool ParseAmount(const QString& text, Micros& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = 0;
        return true;
    }
    // Digits with one decimal point and a leading sign; no exponent, no
    // group separators, nothing else.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    // Text that passed the pattern should always convert, so this is only a second guard before
    // the value is scaled.
    const double v = t.toDouble(&ok);
    if (!ok)
        return false;
    out = ToMicros(v);
    return true;
}

// Works on the magnitude as an unsigned value and splits it at 1,000,000 Micros per unit. For
// example, -12500000 gives "12" and the six-digit fraction "500000", which is trimmed to "5", so
// the result is "-12.5". 3000000 trims its fraction to nothing and gives "3".
QString AmountText(Micros m)
{
    const bool negative = m < 0;
    const unsigned long long a =
        negative ? 0ULL - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m);
    QString s = QString::number(a / 1000000ULL);
    QString frac = QStringLiteral("%1").arg(a % 1000000ULL, 6, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    return negative && a != 0 ? QLatin1Char('-') + s : s;
}

FundsLineCalc::FundsLineCalc(DataSet& lines, FundsLineRules rules)
    : m_lines(lines), m_rules(std::move(rules))
{
}

// Lays out an empty in-memory list with the rule's columns; the other methods expect these columns
// to exist.
void FundsLineCalc::Open()
{
    m_lines.OpenMemory(m_rules.fields);
}

Micros FundsLineCalc::Micro(int row, const QString& field) const
{
    return ToMicros(m_lines.Value(row, field).toDouble());
}

void FundsLineCalc::SetMicro(int row, const QString& field, Micros v)
{
    m_lines.SetValue(row, field, FromMicros(v));
}

// A row out of range counts as having no key, and so does a key made only of spaces.
bool FundsLineCalc::HasKey(int row) const
{
    return row >= 0 && row < m_lines.RecordCount() &&
           !m_lines.Value(row, m_rules.keyField).toString().trimmed().isEmpty();
}

// Item lines and rows out of range always pass. The decision rests with Engine::LineAmountRefusal,
// given the bill code, tabtype, open amount and this-amount; on a refusal, the this-amount is
// cleared before the message is returned.
QString FundsLineCalc::CheckLine(int row)
{
    if (m_rules.openField.isEmpty() || row < 0 || row >= m_lines.RecordCount())
        return {};
    const QString no =
        Engine::LineAmountRefusal(m_rules.code, m_rules.tabtype, Micro(row, m_rules.openField),
                                  Micro(row, m_rules.thisField));
    if (!no.isEmpty())
        SetMicro(row, m_rules.thisField, 0);
    return no;
}

// Acts only on the this-amount columns, whose names are compared case-insensitively. Traces for
// the minus key on ThisPay: "12.5" becomes "-12.5", "-3" becomes "3", "-" becomes empty, "0"
// becomes "-", and an empty editor lets the minus be typed.
FundsLineCalc::KeyResult FundsLineCalc::FilterKey(int row, const QString& field, QChar key,
                                                  const QString& editor) const
{
    const QString f = field.toLower();
    const bool payGet = f == QLatin1String("thispay") || f == QLatin1String("thisget");
    const bool hx = f == QLatin1String("thishx");
    const bool unitsum = f == QLatin1String("unitsum");
    if (!payGet && !hx && !unitsum)
        return {};
    if ((payGet || hx) &&
        m_lines.Value(row, QStringLiteral("Oldbillnum")).toString().trimmed().isEmpty())
        return {Key::Refuse, {}};
    if (key == QLatin1Char('E') || key == QLatin1Char('e'))
        return {Key::Refuse, {}};
    const QString e = editor.trimmed();
    if (key == QLatin1Char('.') && e.contains(QLatin1Char('.')))
        return {Key::Refuse, {}};
    // Every key other than the minus reaches this point and is accepted, including letters other
    // than E.
    if (key != QLatin1Char('-'))
        return {};
    if (hx || unitsum)
        return {Key::Refuse, {}};
    // The minus sign flips the amount's sign instead of being typed.
    if (e.isEmpty())
        return {};
    if (e == QLatin1String("-"))
        return {Key::Replace, QString()};
    Micros v = 0;
    if (!ParseAmount(e, v))
        return {Key::Refuse, {}};
    // On a zero (what a picked line holds) it starts a negative amount, the
    // way a return's open amount is settled.
    if (v == 0)
        return {Key::Replace, QStringLiteral("-")};
    return {Key::Replace, AmountText(-v)};
}

// A negative currentRow falls back to the last row, so a list with no current row is judged by its
// last line.
bool FundsLineCalc::MayAppend(int currentRow) const
{
    if (m_lines.RecordCount() == 0)
        return true;
    const int row = currentRow >= 0 ? currentRow : m_lines.RecordCount() - 1;
    return HasKey(row);
}

// Blank text stores 0 and returns true; unparseable text also stores 0 but returns false.
bool FundsLineCalc::TakeTyped(int row, const QString& text)
{
    Micros v = 0;
    const bool ok = ParseAmount(text, v);
    SetMicro(row, m_rules.thisField, ok ? v : 0);
    return ok;
}

Micros FundsLineCalc::LineTotal() const
{
    Micros s = 0;
    for (int r = 0; r < m_lines.RecordCount(); ++r)
        s += Micro(r, m_rules.thisField);
    return s;
}

Micros FundsLineCalc::OpenTotal() const
{
    Micros s = 0;
    if (m_rules.openField.isEmpty())
        return s;
    for (int r = 0; r < m_lines.RecordCount(); ++r)
        s += Micro(r, m_rules.openField);
    return s;
}

// The fill runs when the sum of this-amounts is 0, which is the case when nothing has been typed.
// For example, opens of 100 and 50 with a discount of 10 give this-amounts of 100 and 50 and a
// return of 140. Item lines never fill.
Micros FundsLineCalc::Total(Micros discount)
{
    if (m_lines.RecordCount() > 0 && LineTotal() == 0 && !m_rules.openField.isEmpty())
        for (int r = 0; r < m_lines.RecordCount(); ++r)
            SetMicro(r, m_rules.thisField, Micro(r, m_rules.openField));
    return LineTotal() - discount;
}

// Trace with rest 150 and opens -20, 100, 80: the first pass sets -20 and raises rest to 170; then
// 100 is taken in full, leaving 70, and the third line takes 70, so 0 is returned. With rest 250
// the last line takes its full 80 and 90 is returned. A negative rest lands whole on the first
// non-negative line.
Micros FundsLineCalc::Spread(Micros rest)
{
    // A line open by less than 0 (a return) is settled whole: what it gives
    // back goes to the other lines.
    for (int r = 0; r < m_lines.RecordCount(); ++r) {
        const Micros open = Micro(r, m_rules.openField);
        if (open < 0) {
            SetMicro(r, m_rules.thisField, open);
            rest -= open;
        }
    }
    for (int r = 0; r < m_lines.RecordCount(); ++r) {
        const Micros open = Micro(r, m_rules.openField);
        if (open < 0)
            continue;
        if (rest != 0 && rest - open > 0) {
            SetMicro(r, m_rules.thisField, open);
            rest -= open;
        } else if (rest != 0) {
            SetMicro(r, m_rules.thisField, rest);
            rest = 0;
        } else {
            SetMicro(r, m_rules.thisField, 0);
        }
    }
    return rest;
}

void FundsLineCalc::AutoAllocate(FundsLineCalc& advances, FundsLineCalc& dues)
{
    // The side with the smaller open total takes every open amount, and ties go to advances. For
    // example, advances open 300 and dues open 500 give the advances their 300 in full and spread
    // 300 over the dues. What Spread returns is not used.
    const Micros a = advances.OpenTotal(), d = dues.OpenTotal();
    FundsLineCalc& full = a <= d ? advances : dues;
    FundsLineCalc& part = a <= d ? dues : advances;
    for (int r = 0; r < full.m_lines.RecordCount(); ++r)
        full.SetMicro(r, full.m_rules.thisField, full.Micro(r, full.m_rules.openField));
    part.Spread(a <= d ? a : d);
}

// Stored numbers are trimmed before comparing, but billnum is compared as passed.
bool FundsLineCalc::HasSource(const QString& billnum) const
{
    for (int r = 0; r < m_lines.RecordCount(); ++r)
        if (m_lines.Value(r, QStringLiteral("Oldbillnum")).toString().trimmed() == billnum)
            return true;
    return false;
}

// A bill already on a line is refused. A keyless last row is reused; otherwise a row is appended.
// The date is stored as yyyy-MM-dd text or null, and the this-amount starts at 0.
bool FundsLineCalc::AddOpenItem(const Engine::OpenItem& it)
{
    if (HasSource(it.oldbillnum))
        return false;
    // An empty line left at the end takes the item.
    int row = m_lines.RecordCount() - 1;
    if (row < 0 || HasKey(row))
        row = m_lines.AppendRow();
    m_lines.SetValue(row, QStringLiteral("Oldbillnum"), it.oldbillnum);
    m_lines.SetValue(row, QStringLiteral("Oldbilldate"),
                     it.oldbilldate.isValid()
                         ? QVariant(it.oldbilldate.toString(QStringLiteral("yyyy-MM-dd")))
                         : QVariant());
    m_lines.SetValue(row, QStringLiteral("Oldbilltype"), it.oldbilltype);
    m_lines.SetValue(row, QStringLiteral("Oldbilltypenum"), it.oldbilltypenum);
    m_lines.SetValue(row, QStringLiteral("Mxbilltype"), it.mxbilltype);
    m_lines.SetValue(row, QStringLiteral("Mxbilltypenum"), it.mxbilltypenum);
    SetMicro(row, QStringLiteral("OldTotSum"), it.total);
    SetMicro(row, QStringLiteral("OldYhSum"), it.discount);
    SetMicro(row, m_rules.doneField, it.settled);
    SetMicro(row, m_rules.openField, it.open);
    SetMicro(row, m_rules.thisField, 0);
    m_lines.SetValue(row, QStringLiteral("Rem"), QString());
    return true;
}

// Walks from the end so that removing a row never shifts rows still to be visited; a negative
// fromRow is treated as 0.
void FundsLineCalc::DropLinesWithoutKey(int fromRow)
{
    for (int r = m_lines.RecordCount() - 1; r >= qMax(0, fromRow); --r)
        if (!HasKey(r))
            m_lines.RemoveRow(r);
}

// Amount columns are passed through Micros, so each is rounded to the stored scale. Text and null
// cells become trimmed strings (null becomes an empty string), and other types go out as stored.
// Tabtype is added only for a write-off list.
std::vector<QVariantMap> FundsLineCalc::EngineLines() const
{
    std::vector<QVariantMap> out;
    for (int r = 0; r < m_lines.RecordCount(); ++r) {
        QVariantMap l;
        for (const QString& f : m_rules.fields) {
            QVariant v = m_lines.Value(r, f);
            if (f == m_rules.thisField || f == m_rules.openField || f == m_rules.doneField ||
                f == QLatin1String("OldTotSum") || f == QLatin1String("OldYhSum"))
                v = FromMicros(Micro(r, f));
            else if (v.typeId() == QMetaType::QString || v.isNull())
                v = v.toString().trimmed();
            l.insert(f, v);
        }
        if (m_rules.tabtype != 0)
            l.insert(QStringLiteral("Tabtype"), m_rules.tabtype);
        out.push_back(l);
    }
    return out;
}
