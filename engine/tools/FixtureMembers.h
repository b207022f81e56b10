#pragma once

#include "Fixture.h"

#include <vector>

// The member part of fixture files (README.md beside this file): the
// sections "cardTypes" and "members", and the member steps.
namespace Fixture {

// Writes the card types, then issues the cards, inside LoadWorld's
// transaction; a refused one stops the load with its message.
void LoadMemberSections(const QSqlDatabase& db, const QJsonObject& doc, const QString& user);
std::vector<ActionEntry> MemberActions();

} // namespace Fixture
