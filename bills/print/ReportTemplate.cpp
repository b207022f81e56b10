/*
 * Converts print templates between JSON and the typed Document. FromJson copies each JSON object
 * whole into the matching `extra` and reads the keys it knows into typed fields; ToJson starts
 * from those `extra` objects and overwrites or removes only its own keys, so unknown keys survive
 * a load and save. Item types and band kinds map to and from their JSON names by index into two
 * name tables. Load and Save add file access around the conversion, and Save writes through
 * QSaveFile.
 */
#include "ReportTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace Report {

namespace {

// Indexed by int(BandKind), so the order must match the enum; BandKindName and BandKindFromName
// both rely on it.
const char* const kBandNames[BandKindCount] = {"pageHeader", "billHeader", "columnHeader", "lines",
                                               "lines2",     "totals",     "pageFooter"};
// Indexed by int(ItemType) in the enum's order; itemOf leaves an item whose "type" matches no
// entry as Text.
const char* const kItemNames[] = {"text", "field", "sum", "variable", "line", "box", "barcode"};

struct NamedSize
{
    const char* name;
    double w, h;
};
// Portrait width and height in millimetres; NamedPageSize matches these names ignoring case.
const NamedSize kSizes[] = {
    {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4}};

QRectF rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

QJsonArray rectJson(const QRectF& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

FontSpec fontOf(const QJsonObject& o)
{
    FontSpec f;
    if (o.contains(QLatin1String("family")))
        f.family = o.value(QLatin1String("family")).toString();
    if (o.contains(QLatin1String("size")))
        f.size = o.value(QLatin1String("size")).toDouble();
    if (o.contains(QLatin1String("bold")))
        f.bold = o.value(QLatin1String("bold")).toBool();
    if (o.contains(QLatin1String("italic")))
        f.italic = o.value(QLatin1String("italic")).toBool();
    if (o.contains(QLatin1String("underline")))
        f.underline = o.value(QLatin1String("underline")).toBool();
    return f;
}

// Starts from the font object as read so unknown font keys are kept; each set option overwrites
// its key and each unset one removes it. For example, a file with "size": 10 whose item size was
// cleared is saved without "size", so the size is inherited again.
QJsonObject fontJson(const FontSpec& f, QJsonObject o)
{
    auto put = [&o](const char* key, const auto& opt) {
        if (opt)
            o.insert(QLatin1String(key), *opt);
        else
            o.remove(QLatin1String(key));
    };
    put("family", f.family);
    put("size", f.size);
    put("bold", f.bold);
    put("italic", f.italic);
    put("underline", f.underline);
    return o;
}

// Accepts a bool (true for all four sides, false for none) or an array of side names; names other
// than the four are ignored.
int frameOf(const QJsonValue& v)
{
    if (v.isBool())
        return v.toBool() ? FrameAll : 0;
    int sides = 0;
    for (const QJsonValue& s : v.toArray()) {
        const QString n = s.toString();
        if (n == QLatin1String("left"))
            sides |= FrameLeft;
        else if (n == QLatin1String("top"))
            sides |= FrameTop;
        else if (n == QLatin1String("right"))
            sides |= FrameRight;
        else if (n == QLatin1String("bottom"))
            sides |= FrameBottom;
    }
    return sides;
}

// All four sides collapse back to `true`; any other set becomes an array of names, and 0 gives an
// empty array, which itemJson avoids by removing the key.
QJsonValue frameJson(int sides)
{
    if (sides == FrameAll)
        return true;
    QJsonArray a;
    if (sides & FrameLeft)
        a.append(QStringLiteral("left"));
    if (sides & FrameTop)
        a.append(QStringLiteral("top"));
    if (sides & FrameRight)
        a.append(QStringLiteral("right"));
    if (sides & FrameBottom)
        a.append(QStringLiteral("bottom"));
    return a;
}

// Sets a text key, or removes it when empty, so that a saved template keeps
// only the keys that say something.
void putText(QJsonObject& o, const char* key, const QString& v)
{
    if (v.isEmpty())
        o.remove(QLatin1String(key));
    else
        o.insert(QLatin1String(key), v);
}

// The whole source object goes into `extra` so itemJson can write back keys not read here. Missing
// keys give the defaults: left, middle, no frame, no wrap, width 0 and empty strings.
Item itemOf(const QJsonObject& o)
{
    Item it;
    it.extra = o;
    const QString type = o.value(QLatin1String("type")).toString();
    for (int i = 0; i < int(std::size(kItemNames)); ++i)
        if (type == QLatin1String(kItemNames[i]))
            it.type = ItemType(i);
    it.rect = rectOf(o.value(QLatin1String("rect")));
    it.font = fontOf(o.value(QLatin1String("font")).toObject());
    const QString align = o.value(QLatin1String("align")).toString();
    it.align = align == QLatin1String("center")  ? HAlign::Center
               : align == QLatin1String("right") ? HAlign::Right
                                                 : HAlign::Left;
    const QString valign = o.value(QLatin1String("valign")).toString();
    it.valign = valign == QLatin1String("top")      ? VAlign::Top
                : valign == QLatin1String("bottom") ? VAlign::Bottom
                                                    : VAlign::Middle;
    it.frame = frameOf(o.value(QLatin1String("frame")));
    it.wrap = o.value(QLatin1String("wrap")).toBool();
    it.text = o.value(QLatin1String("text")).toString();
    it.dataset = o.value(QLatin1String("dataset")).toString();
    it.field = o.value(QLatin1String("field")).toString();
    it.format = o.value(QLatin1String("format")).toString();
    it.name = o.value(QLatin1String("name")).toString();
    it.width = o.value(QLatin1String("width")).toDouble();
    it.fill = o.value(QLatin1String("fill")).toString();
    it.symbology = o.value(QLatin1String("symbology")).toString();
    return it;
}

// Defaults are written as absent keys: Left and Middle map to an empty string, which putText
// removes.
QJsonObject itemJson(const Item& it)
{
    QJsonObject o = it.extra;
    o.insert(QLatin1String("type"), QLatin1String(kItemNames[int(it.type)]));
    o.insert(QLatin1String("rect"), rectJson(it.rect));
    // When the item's font is wholly inherited and no unknown font keys were kept, the "font" key
    // is dropped.
    const QJsonObject font = fontJson(it.font, o.value(QLatin1String("font")).toObject());
    if (font.isEmpty())
        o.remove(QLatin1String("font"));
    else
        o.insert(QLatin1String("font"), font);
    putText(o, "align",
            it.align == HAlign::Center  ? QStringLiteral("center")
            : it.align == HAlign::Right ? QStringLiteral("right")
                                        : QString());
    putText(o, "valign",
            it.valign == VAlign::Top      ? QStringLiteral("top")
            : it.valign == VAlign::Bottom ? QStringLiteral("bottom")
                                          : QString());
    if (it.frame)
        o.insert(QLatin1String("frame"), frameJson(it.frame));
    else
        o.remove(QLatin1String("frame"));
    if (it.wrap)
        o.insert(QLatin1String("wrap"), true);
    else
        o.remove(QLatin1String("wrap"));
    putText(o, "text", it.text);
    putText(o, "dataset", it.dataset);
    putText(o, "field", it.field);
    putText(o, "format", it.format);
    putText(o, "name", it.name);
    // A width of 0, the hairline, or any negative value is saved as no key.
    if (it.width > 0)
        o.insert(QLatin1String("width"), it.width);
    else
        o.remove(QLatin1String("width"));
    putText(o, "fill", it.fill);
    putText(o, "symbology", it.symbology);
    return o;
}

} // namespace

// A non-empty `size` name takes precedence over `custom`; an unknown name or an empty custom size
// falls back to 210 x 297. The result is transposed when its shape disagrees with `landscape`: A5
// landscape starts as 148 x 210, height is greater, so it becomes 210 x 148. A square page is
// never transposed.
QSizeF PageSetup::SizeMm() const
{
    QSizeF s = size.isEmpty() ? custom : NamedPageSize(size);
    if (s.isEmpty())
        s = QSizeF(210, 297);
    if (landscape != (s.width() > s.height()))
        s.transpose();
    return s;
}

// Returns the first band of the kind; FromJson keeps at most one of each kind in `bands`.
const Band* Document::FindBand(BandKind kind) const
{
    for (const Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

Band* Document::FindBand(BandKind kind)
{
    for (Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// margins[0] is left and margins[2] is right; with the defaults on A4 portrait this is 210 - 15 -
// 15 = 180.
double Document::ContentWidth() const
{
    return page.SizeMm().width() - page.margins[0] - page.margins[2];
}

QString BandKindName(BandKind kind)
{
    return QLatin1String(kBandNames[int(kind)]);
}

std::optional<BandKind> BandKindFromName(const QString& name)
{
    for (int i = 0; i < BandKindCount; ++i)
        if (name == QLatin1String(kBandNames[i]))
            return BandKind(i);
    return std::nullopt;
}

QString ItemTypeName(ItemType type)
{
    return QLatin1String(kItemNames[int(type)]);
}

// Only the two line bands have data sets of their own; every other kind falls back to the main
// data set.
QString DefaultDataset(BandKind kind)
{
    switch (kind) {
    case BandKind::Lines:
        return QStringLiteral("明细数据");
    case BandKind::Lines2:
        return QStringLiteral("明细数据2");
    default:
        return QStringLiteral("主项数据");
    }
}

QStringList PageSizeNames()
{
    QStringList names;
    for (const NamedSize& s : kSizes)
        names << QLatin1String(s.name);
    return names;
}

QSizeF NamedPageSize(const QString& name)
{
    for (const NamedSize& s : kSizes)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return QSizeF(s.w, s.h);
    return {};
}

// `doc` is replaced only after both checks pass, so on either failure the caller's document is
// left as it was.
bool FromJson(const QByteArray& json, Document& doc, QString* error)
{
    QJsonParseError pe{};
    const QJsonDocument jd = QJsonDocument::fromJson(json, &pe);
    // Fails both for text that does not parse and for valid JSON whose top level is not an object.
    if (jd.isNull() || !jd.isObject()) {
        if (error)
            *error = pe.errorString();
        return false;
    }
    const QJsonObject o = jd.object();
    if (o.value(QLatin1String("format")).toString() != QLatin1String("velmora-report")) {
        if (error)
            *error = QStringLiteral("not a print template");
        return false;
    }
    // Resetting first means every key absent from the file takes the Document defaults, such as A4
    // and the default margins and font.
    doc = Document();
    doc.extra = o;
    doc.title = o.value(QLatin1String("title")).toString();
    const QJsonObject page = o.value(QLatin1String("page")).toObject();
    doc.page.extra = page;
    const QJsonValue size = page.value(QLatin1String("size"));
    // An array gives a custom size, and clearing `size` makes SizeMm use it; an unknown name is
    // stored as "A4". Any other value, or none, keeps the default "A4".
    if (size.isArray()) {
        doc.page.size.clear();
        doc.page.custom = QSizeF(size.toArray().at(0).toDouble(), size.toArray().at(1).toDouble());
    } else if (size.isString()) {
        doc.page.size =
            NamedPageSize(size.toString()).isEmpty() ? QStringLiteral("A4") : size.toString();
    }
    doc.page.landscape =
        page.value(QLatin1String("orientation")).toString() == QLatin1String("landscape");
    // Margins are taken only when exactly four are given; otherwise all four defaults stay.
    const QJsonArray m = page.value(QLatin1String("margins")).toArray();
    if (m.size() == 4)
        for (int i = 0; i < 4; ++i)
            doc.page.margins[i] = m.at(i).toDouble();
    // Family and size replace the defaults only when the file gives them, so a template without
    // them keeps the default family at 9 pt. Bold, italic and underline are copied as read, unset
    // ones included.
    if (o.contains(QLatin1String("font"))) {
        const FontSpec f = fontOf(o.value(QLatin1String("font")).toObject());
        if (f.family)
            doc.font.family = f.family;
        if (f.size)
            doc.font.size = f.size;
        doc.font.bold = f.bold;
        doc.font.italic = f.italic;
        doc.font.underline = f.underline;
    }
    for (const QJsonValue& bv : o.value(QLatin1String("bands")).toArray()) {
        const QJsonObject bo = bv.toObject();
        const auto kind = BandKindFromName(bo.value(QLatin1String("kind")).toString());
        // A band of unknown kind, or a second band of a kind already read, is kept untouched in
        // otherBands: it is not printed but is written back on save.
        if (!kind || doc.FindBand(*kind)) {
            doc.otherBands.push_back(bo);
            continue;
        }
        Band band;
        band.extra = bo;
        band.kind = *kind;
        band.height = bo.value(QLatin1String("height")).toDouble();
        band.repeat = bo.value(QLatin1String("repeat")).toBool();
        band.dataset = bo.value(QLatin1String("dataset")).toString();
        for (const QJsonValue& iv : bo.value(QLatin1String("items")).toArray())
            band.items.push_back(itemOf(iv.toObject()));
        doc.bands.push_back(std::move(band));
    }
    return true;
}

bool Load(const QString& path, Document& doc, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return FromJson(f.readAll(), doc, error);
}

// Built on `extra`, so unknown top-level keys are kept; "version" is added only when absent, which
// keeps whatever number was read.
QByteArray ToJson(const Document& doc)
{
    QJsonObject o = doc.extra;
    o.insert(QLatin1String("format"), QStringLiteral("velmora-report"));
    if (!o.contains(QLatin1String("version")))
        o.insert(QLatin1String("version"), 1);
    o.insert(QLatin1String("title"), doc.title);
    QJsonObject page = doc.page.extra;
    if (doc.page.size.isEmpty())
        page.insert(QLatin1String("size"),
                    QJsonArray{doc.page.custom.width(), doc.page.custom.height()});
    else
        page.insert(QLatin1String("size"), doc.page.size);
    page.insert(QLatin1String("orientation"),
                doc.page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    page.insert(QLatin1String("margins"), QJsonArray{doc.page.margins[0], doc.page.margins[1],
                                                     doc.page.margins[2], doc.page.margins[3]});
    o.insert(QLatin1String("page"), page);
    // The document font is always written, as an empty object when nothing is set and no unknown
    // font keys were kept.
    o.insert(QLatin1String("font"), fontJson(doc.font, o.value(QLatin1String("font")).toObject()));
    QJsonArray bands;
    for (const Band& b : doc.bands) {
        QJsonObject bo = b.extra;
        bo.insert(QLatin1String("kind"), BandKindName(b.kind));
        // Height is always written, even when it equals the default.
        bo.insert(QLatin1String("height"), b.height);
        if (b.repeat)
            bo.insert(QLatin1String("repeat"), true);
        else
            bo.remove(QLatin1String("repeat"));
        putText(bo, "dataset", b.dataset);
        QJsonArray items;
        for (const Item& it : b.items)
            items.append(itemJson(it));
        bo.insert(QLatin1String("items"), items);
        bands.append(bo);
    }
    // Bands kept aside are appended after all known bands, so a file that mixed them in another
    // order comes back reordered.
    for (const QJsonObject& bo : doc.otherBands)
        bands.append(bo);
    o.insert(QLatin1String("bands"), bands);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool Save(const QString& path, const Document& doc, QString* error)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit; whichever step
    // fails, its errorString is reported and the old file remains.
    if (!f.open(QIODevice::WriteOnly) || f.write(ToJson(doc)) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace Report
