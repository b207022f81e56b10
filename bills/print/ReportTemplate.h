#pragma once

#include <QJsonObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A print template (.rmf): the JSON document described in
// docs/print-templates.md, as typed values the renderer and the designer
// work on. Every key the program does not know is kept in `extra` and
// written back on save, so a newer program's additions survive.
namespace Report {

// Font keys of the document's default or of one item (unset: inherited).
struct FontSpec
{
    std::optional<QString> family;
    std::optional<double> size;
    std::optional<bool> bold, italic, underline;
    bool IsEmpty() const { return !family && !size && !bold && !italic && !underline; }
};

enum class ItemType { Text, Field, Sum, Variable, Line, Box, Barcode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Sides of a frame, as bits.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct Item
{
    ItemType type = ItemType::Text;
    QRectF rect; // millimetres, relative to the band's top left corner
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    int frame = 0;
    bool wrap = false;
    QString text;      // text; barcode with a fixed value
    QString dataset;   // field, sum, barcode
    QString field;     // field, sum, barcode
    QString format;    // field, sum, variable
    QString name;      // variable
    double width = 0;  // line and box pen, points (0: a hairline of 0.5 pt)
    QString fill;      // box fill "#rrggbb"; empty: none
    QString symbology; // barcode
    QJsonObject extra; // every key as read
};

enum class BandKind { PageHeader, BillHeader, ColumnHeader, Lines, Lines2, Totals, PageFooter };
inline constexpr int BandKindCount = 7;

struct Band
{
    BandKind kind = BandKind::Lines;
    double height = 6;
    bool repeat = false; // billHeader: on every page
    QString dataset;     // lines, lines2: the data set; empty for the default
    std::vector<Item> items;
    QJsonObject extra;
};

struct PageSetup
{
    QString size = QStringLiteral("A4"); // a named size, or empty when `custom` is used
    QSizeF custom;                       // millimetres
    bool landscape = false;
    double margins[4] = {15, 12, 15, 12}; // left, top, right, bottom
    // The page's width and height in millimetres with its orientation.
    QSizeF SizeMm() const;
    QJsonObject extra;
};

struct Document
{
    QString title;
    PageSetup page;
    FontSpec font{QStringLiteral("Noto Sans CJK SC"), 9.0, {}, {}, {}};
    std::vector<Band> bands; // at most one of each kind, in any order
    // Bands of a kind this program does not know (or a second band of a
    // kind): not printed, written back as they were.
    std::vector<QJsonObject> otherBands;
    QJsonObject extra;

    // The band of a kind, nullptr when the template has none.
    const Band* FindBand(BandKind kind) const;
    Band* FindBand(BandKind kind);
    // Width inside the margins, millimetres.
    double ContentWidth() const;
};

QString BandKindName(BandKind kind);
std::optional<BandKind> BandKindFromName(const QString& name);
QString ItemTypeName(ItemType type);
// The data set a line band prints when its `dataset` is empty.
QString DefaultDataset(BandKind kind);
// The named page sizes a template may give, in millimetres (portrait).
QStringList PageSizeNames();
QSizeF NamedPageSize(const QString& name);

// Reads a template. False (and `error`) when the file cannot be read or is
// not a template of this format.
bool Load(const QString& path, Document& doc, QString* error = nullptr);
bool FromJson(const QByteArray& json, Document& doc, QString* error = nullptr);
// Writes a template whole or not at all (a crash while saving leaves the
// old file). False (and `error`) when it could not be written.
bool Save(const QString& path, const Document& doc, QString* error = nullptr);
QByteArray ToJson(const Document& doc);

} // namespace Report
