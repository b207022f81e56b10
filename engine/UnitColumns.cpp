/*
 * Turns quantities held in basic units into unit-ladder texts, one per configured column, for
 * report rows. UnitLadders reads every goods' units in one joined query, builds each goods' ladder
 * with PrepareFzLadder and keeps the ladders in a hash keyed by the trimmed, lower-cased goods
 * code; LadderOf reads on first use if nothing was loaded yet. UnitTexts plugs this into a DataSet
 * as RowColumns. Start reloads the ladders, Prepare maps column names to field positions of the
 * result, and Fill then appends the texts to each row in the order the columns were given.
 */
#include "UnitColumns.h"

#include "Dm.h"
#include "Engine.h"

#include <QHash>

#include <algorithm>

namespace Engine {
namespace {

class UnitTexts final : public RowColumns
{
public:
    UnitTexts(const QSqlDatabase& db, std::vector<UnitColumn> columns, QString goodsField)
        : m_ladders(db), m_columns(std::move(columns)), m_goodsField(std::move(goodsField))
    {
    }

    QStringList Names() const override
    {
        QStringList n;
        for (const UnitColumn& c : m_columns)
            n << c.name;
        return n;
    }

    // Every run reads the ladders again: they may have changed.
    void Start() override { m_ladders.Load(); }

    // Field names are matched without case. A field absent from the result gives -1, and Fill then
    // treats that column's goods or quantity as absent.
    void Prepare(const QStringList& fields) override
    {
        const auto indexOf = [&](const QString& name) {
            for (int i = 0; i < fields.size(); ++i)
                if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        m_goods = indexOf(m_goodsField);
        m_quantity.clear();
        m_nullWhen.clear();
        for (const UnitColumn& c : m_columns) {
            m_quantity.push_back(indexOf(c.quantity));
            m_nullWhen.push_back(c.nullWhen.isEmpty() ? -1 : indexOf(c.nullWhen));
        }
    }

    // A summary writes some twenty quantities of each row's goods: the
    // goods' ladder is looked up once per row.
    void Fill(QVariantList& values) const override
    {
        const QString goods = m_goods < 0 ? QString() : values.at(m_goods).toString();
        const Engine::FzLadder& ladder = m_ladders.LadderOf(goods);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int q = m_quantity[i], n = m_nullWhen[i];
            // Cases are tried in order. A NULL in the nullWhen field gives a NULL typed as
            // QString. Otherwise a missing or NULL quantity gives an empty text. Only a real
            // quantity is written through the goods' ladder.
            if (n >= 0 && values.at(n).isNull())
                values.append(QVariant(QMetaType::fromType<QString>()));
            else if (q < 0 || values.at(q).isNull())
                values.append(QStringLiteral(""));
            else
                values.append(FzQuanText(ladder, values.at(q).toDouble()));
        }
    }

private:
    UnitLadders m_ladders;
    std::vector<UnitColumn> m_columns;
    QString m_goodsField;
    int m_goods = -1;
    // Positions per column, kept parallel to m_columns. They are filled by Prepare, so Fill is
    // only valid after Prepare has run on the same field list.
    std::vector<int> m_quantity, m_nullWhen;
};

} // namespace

QString UnitLadders::QuanText(const QString& goods, const QVariant& quantity) const
{
    if (quantity.isNull())
        return QStringLiteral("");
    return FzQuanText(LadderOf(goods), quantity.toDouble());
}

void UnitLadders::Load()
{
    read();
}

void UnitLadders::read() const
{
    // The flag is set first so LadderOf never triggers a second read. The hash is cleared so a
    // reload replaces every ladder instead of merging into old ones.
    m_loaded = true;
    m_ladders.clear();
    QHash<QString, std::vector<UnitStep>> steps;
    QSqlQuery q = RunQuery(m_db, QStringLiteral("SELECT g.Goodsnum, g.Units, u.Units, u.Fzsf,"
                                                " u.Unitstypenum FROM Z_Goods g LEFT JOIN"
                                                " Z_GoodsUnits u ON u.Goodsnum = g.Goodsnum"));
    while (q.next()) {
        // Keys are trimmed and lower-cased to match LadderOf's lookup. The first row of a goods
        // seeds its list with the goods' own unit at factor 1 and type -1. Each joined unit row is
        // appended after it; the LEFT JOIN gives NULL units for goods that have none, and those
        // rows add nothing.
        std::vector<UnitStep>& l = steps[q.value(0).toString().trimmed().toLower()];
        if (l.empty())
            l.push_back({q.value(1).toString(), 1, -1});
        if (!q.value(2).isNull())
            l.push_back({q.value(2).toString(), q.value(3).toDouble(), q.value(4).toInt()});
    }
    // The goods' own unit (kept at type -1 above) is the base only where the
    // ladder names none.
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        std::vector<UnitStep>& l = it.value();
        // If any joined unit already has type 0, that unit is the base and the seeded own unit is
        // dropped. Otherwise the own unit becomes type 0. For example, goods whose only joined
        // unit has type 1 keep their own unit as the base. The list is never empty here, so
        // begin() + 1 is valid.
        if (std::any_of(l.begin() + 1, l.end(), [](const UnitStep& u) { return u.typenum == 0; }))
            l.erase(l.begin());
        else
            l.front().typenum = 0;
        m_ladders.insert(it.key(), PrepareFzLadder(l));
    }
}

const FzLadder& UnitLadders::LadderOf(const QString& goods) const
{
    if (!m_loaded)
        read();
    // Codes that were not read share one ladder prepared from no steps, so a lookup never fails.
    static const FzLadder none = PrepareFzLadder({});
    const auto it = m_ladders.constFind(goods.trimmed().toLower());
    return it == m_ladders.constEnd() ? none : *it;
}

std::shared_ptr<RowColumns> UnitColumns(const QSqlDatabase& db, std::vector<UnitColumn> columns,
                                        const QString& goodsField)
{
    // The ladders are not read here; Start or the first Fill reads them.
    return std::make_shared<UnitTexts>(db, std::move(columns), goodsField);
}

} // namespace Engine
