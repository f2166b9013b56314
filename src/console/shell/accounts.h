// The user accounts as the console's login and user page read them: every statement binds the
// name, so a name with a quote in it is an account like any other.
#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

namespace shop::console {

// Names of the users with back-office rights (levels 1 and 2), in table order.
QStringList backOfficeUsers(db::Connection& connection);
// The stored (scrambled) password of `name`; empty when there is none or no such user.
QString storedPassword(db::Connection& connection, const QString& name);
// The rights level of `name`; 0 when there is no such user.
int rightsLevel(db::Connection& connection, const QString& name);
// A typed password against a stored one, by the rule of the text scramble.
bool passwordMatches(const QString& typed, const QString& stored);

// Whether a user with full rights exists besides the row `exceptRowId` (0: besides none).
bool otherFullRightsUser(db::Connection& connection, qint64 exceptRowId);
bool frontDeskUserExists(db::Connection& connection);
int fullRightsCount(db::Connection& connection);

} // namespace shop::console
