#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <map>
#include <stdexcept>

// Loads a fixture document (master data, opening stock, options and a list
// of bill actions; the format is described in README.md beside this file)
// into an account set and runs its actions through the engine. The fixture
// tool and the tests share it.
namespace Fixture {

// The document is not well formed; the text says where.
struct Error : std::runtime_error
{
    explicit Error(const QString& t) : std::runtime_error(t.toStdString()), text(t) {}
    QString text;
};

QJsonObject ReadFile(const QString& path);

// Writes options, master data and opening stock of the document, in one
// transaction, and brings stock and balances in line with them.
void LoadWorld(const QSqlDatabase& db, const QJsonObject& doc);

// What the actions of one run share: the connection, the operator and the
// bills saved so far by their fixture names.
struct Context
{
    QSqlDatabase db;
    QString user = QStringLiteral("Admin");
    struct Saved
    {
        QString code, billnum;
    };
    std::map<QString, Saved> bills;
};

// One action: takes its step object, returns what it did (without the
// step number, which the runner adds).
using ActionFn = std::function<QJsonObject(Context&, const QJsonObject& step)>;
struct ActionEntry
{
    const char* name;
    ActionFn fn;
};
// The table of action names ("do" of a step).
const std::vector<ActionEntry>& Actions();

// Runs the steps in order; `report` gets each result as it is made.
void RunActions(Context& ctx, const QJsonArray& steps,
                const std::function<void(const QJsonObject&)>& report);

// LoadWorld, then RunActions of doc["actions"]; returns the results.
std::vector<QJsonObject> Run(const QSqlDatabase& db, const QJsonObject& doc);

} // namespace Fixture
