// Tables of the application core and system maintenance: options, users and
// rights, log, version; the configuration database; the catalog.
#include "SchemaParts.h"

#include "OptionColumns.h"

namespace Schema {

using T = ColType;

namespace {
Column id()
{
    return {QStringLiteral("Autoid"), T::Identity};
}
Column code(const char* n, bool notNull = false)
{
    return {QString::fromLatin1(n), T::Code, 0, 0, {}, notNull};
}
Column text(const char* n, const char* def = nullptr)
{
    return {QString::fromLatin1(n), T::Text, 0, 0, def ? QString::fromUtf8(def) : QString()};
}
Column integer(const char* n, const char* def = nullptr)
{
    return {QString::fromLatin1(n), T::Int, 0, 0, def ? QString::fromLatin1(def) : QString()};
}
Column flag(const char* n, const char* def = "0")
{
    return {QString::fromLatin1(n), T::Flag, 0, 0, QString::fromLatin1(def)};
}
Column date(const char* n)
{
    return {QString::fromLatin1(n), T::Date};
}
Column datetime(const char* n)
{
    return {QString::fromLatin1(n), T::DateTime};
}

// An option table from its column list (data/OptionColumns.h), which the
// option rows also read by.
template <typename Col> Table optionTable()
{
    Table t{QString::fromLatin1(OptionTable<Col>::Name), {id()}, {}};
    for (const OptionColumn& c : OptionTable<Col>::Columns) {
        static const T kinds[] = {T::Text, T::Int, T::Flag, T::Num, T::Date, T::DateTime};
        Column col{QString::fromLatin1(c.name), kinds[int(c.kind)], c.precision, c.scale,
                   c.def ? QString::fromUtf8(c.def) : QString()};
        // Flags without a stated default start as 0, as every other flag.
        if (col.type == T::Flag && col.def.isEmpty())
            col.def = QStringLiteral("0");
        t.columns.push_back(col);
    }
    return t;
}
} // namespace

void AddCoreAccountSetTables(std::vector<Table>& out)
{
    out.push_back(optionTable<Opt>());
    out.push_back(
        {QStringLiteral("Sys_Users"),
         {id(), code("Username", true), text("UserPsd", ""), text("Usermodname"),
          integer("Usermod", "1"), date("CreatDate"), flag("Isstop")},
         {{QStringLiteral("UX_Sys_Users_Username"), {QStringLiteral("Username")}, true}}});
    out.push_back({QStringLiteral("Sys_UserMod"),
                   {id(), code("Username", true), text("Sortname"), text("Sortname2"),
                    code("Modtype", true), text("Modname"), text("IsRun"), text("Isadd"),
                    text("IsEdit"), text("Isdel"), text("Isfind"), text("IsPrint"), text("IsOut"),
                    text("IsIn"), text("IsTabrow"), text("Issh"), text("Rownum")},
                   {{QStringLiteral("UX_Sys_UserMod_User_Mod"),
                     {QStringLiteral("Username"), QStringLiteral("Modtype")},
                     true}}});
    out.push_back({QStringLiteral("Sys_logs"),
                   {id(), code("Username"), text("Edittype"), integer("Modtype"), text("Modname"),
                    text("Rem"), datetime("Indate"), text("Pcip"), text("Pcname")},
                   {{QStringLiteral("IX_Sys_logs_Indate"), {QStringLiteral("Indate")}, false}}});
    // Category trees of master data; the rest of master data adds its own
    // tables beside it. The trees of goods, customers and suppliers are
    // coded (a code never taken twice within a tree); expense categories
    // are keyed by Autoid and keep Sortnum empty. Sibling names are unique
    // (expense categories have no parent: one flat list). Maxchild is the
    // highest child number a category ever handed out, so that a deleted
    // category's code is not given again.
    out.push_back(
        {QStringLiteral("Z_Sort"),
         {id(),
          code("Modname"),
          code("Sortnum"),
          text("Sortname"),
          {QStringLiteral("Fnum"), T::Code, 0, 0, QStringLiteral("''"), true},
          integer("Cj", "1"),
          flag("ismr"),
          integer("Maxchild", "0")},
         {{QStringLiteral("UX_Z_Sort_Mod_Num"),
           {QStringLiteral("Modname"), QStringLiteral("Sortnum")},
           true,
           false,
           QStringLiteral("Modname IN ('GS', 'KH', 'GYS')")},
          {QStringLiteral("UX_Z_Sort_Mod_Fnum_Name"),
           {QStringLiteral("Modname"), QStringLiteral("Fnum"), QStringLiteral("Sortname")},
           true}}});
    out.push_back({QStringLiteral("Sys_Version"), {id(), text("SysVernum"), text("sysname")}, {}});
    // Our own revision of the schema (see SchemaRevision): one row.
    out.push_back({QStringLiteral("Sys_SchemaRev"), {id(), integer("Revision", "0")}, {}});
}

void AddCoreConfigTables(std::vector<Table>& out)
{
    out.push_back(optionTable<WsOpt>());
    out.push_back({QStringLiteral("Sys_DevpTabCol"),
                   {id(),
                    code("Modtype"),
                    text("Modname"),
                    code("Billtype"),
                    text("Billname"),
                    integer("Tabtype", "0"),
                    text("Tabname"),
                    integer("Colnum", "0"),
                    code("Colkey"),
                    text("Colname"),
                    integer("Colwidth", "80"),
                    flag("IsVis", "1"),
                    flag("IsColsetup", "1"),
                    flag("IsEdit"),
                    flag("IsSum"),
                    flag("Isdian"),
                    text("diantype"),
                    flag("IsSelbt"),
                    text("Selbttype"),
                    flag("IsSeecolor"),
                    text("Seecolor"),
                    flag("IsMustVis"),
                    flag("IsColNovis"),
                    text("RepColname"),
                    integer("RepColwidth", "80"),
                    flag("RepIsvis", "1"),
                    integer("RepColnum", "0")},
                   // A column is stored once per layout (keys compare without
                   // case), even when two clients load a new layout at once.
                   {{QStringLiteral("UX_Sys_DevpTabCol_Col"),
                     {QStringLiteral("Modtype"), QStringLiteral("Billtype"),
                      QStringLiteral("Tabtype"), QStringLiteral("Colkey")},
                     true}}});
    out.push_back({QStringLiteral("Sys_billPrint"),
                   {id(), code("Billtype"), text("Billname"), text("Prtname"), integer("Prtnum"),
                    text("PrtFile"), text("Rem")},
                   {{QStringLiteral("UX_Sys_billPrint_Type_Num"),
                     {QStringLiteral("Billtype"), QStringLiteral("Prtnum")},
                     true}}});
    out.push_back({QStringLiteral("City"),
                   {id(), integer("id"), text("Citynum"), text("city")},
                   {{QStringLiteral("IX_City_Citynum"), {QStringLiteral("Citynum")}, false}}});
}

void AddCatalogTables(std::vector<Table>& out)
{
    out.push_back({QString::fromLatin1(CatalogTable),
                   {id(),
                    integer("Indexnum"),
                    code("Dbname", true),
                    text("AcctName"),
                    datetime("CreateDate"),
                    datetime("lastBackup"),
                    text("Version"),
                    text("Groupname"),
                    text("GroupTel"),
                    text("GroupAdd"),
                    flag("IsStyle"),
                    flag("Isstop"),
                    flag("IsSel"),
                    integer("Statenum", "1"),
                    text("Statename"),
                    text("DBPath"),
                    datetime("InDate"),
                    text("colum1"),
                    text("colum2"),
                    text("colum3")},
                   {{QStringLiteral("UX_Acct_Dbname"), {QStringLiteral("Dbname")}, true}}});
}

} // namespace Schema
