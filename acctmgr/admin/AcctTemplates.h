#pragma once

#include "AcctAdmin.h"

#include <QSqlDatabase>
#include <QString>

// The two templates new account sets are copied from: the empty one (schema
// and factory rows) and the sample one (the same plus a small demo company).
// Both are built by our own code from the schema. A template carries the
// fingerprint of the schema it was built from in its name, so a program with
// a newer schema builds a fresh one instead of copying an outdated template.
namespace AcctTemplates {

// Fingerprint of the account-set schema and factory rows on one back end.
QString Fingerprint(Backend b);
// Name of the template database (PostgreSQL) or file stem (embedded). The
// names contain "_", which no account-set name may contain. The sample's
// fingerprint also covers its demo company, whose books start in the month
// before today: a sample template of an earlier month is rebuilt, so a new
// sample set always shows the last month's business.
QString Name(acctadmin::Template k, Backend b);
// Whether a database or file stem is one of our templates (of any version).
bool IsTemplateName(const QString& name);
// Fills an open, empty database: schema, factory rows and, for the sample,
// the demo company (started, with its month of bills). One transaction.
bool Fill(const QSqlDatabase& db, acctadmin::Template k, QString* error = nullptr);

} // namespace AcctTemplates
