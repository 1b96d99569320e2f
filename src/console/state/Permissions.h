#pragma once
// What the signed-in user's roles allow the console to offer. Screens ask
// these rights, never the roles; the server decides what it accepts.

#include "wire/Wire.h"

#include <QSet>
#include <QString>

#include <initializer_list>

namespace quillane {

class Permissions {
public:
    // Nobody signed in: every right is false.
    Permissions() = default;
    // Role numbers as they came; one that no role lists stays and grants nothing.
    explicit Permissions(QSet<int> roles);
    Permissions(std::initializer_list<cv1::Role> roles);

    static Permissions forUser(const cv1::User& user);

    const QSet<int>& roles() const { return m_roles; }

    bool isOwner() const { return holds(cv1::ROLE_OWNER); }
    bool manageUsers() const { return holds(cv1::ROLE_OWNER); }
    // Structure: bundles, packages, channel placement, ranges, numbers and
    // the non-commercial profile fields.
    bool editCatalogue() const { return holds(cv1::ROLE_OWNER) || holds(cv1::ROLE_CATALOGUE); }
    bool editPrices() const { return holds(cv1::ROLE_OWNER) || holds(cv1::ROLE_COMMERCIAL); }
    bool editCost() const { return editPrices(); }
    bool saveProfile() const { return editCatalogue() || editPrices(); }
    bool exportRelease() const { return holds(cv1::ROLE_OWNER) || holds(cv1::ROLE_ENGINEER); }
    // Reading the catalogue, its audit trail and its publishing: every
    // console role reads them; the tenant roles see nothing of the
    // catalogue, as their help texts say, and neither does a number that
    // no role lists.
    bool readCatalogue() const;

private:
    bool holds(cv1::Role role) const { return m_roles.contains(role); }

    QSet<int> m_roles;
};

// What the form of a bundle or a package template offers: its structure
// (id, label, kind, range, contents) is the catalogue's and its price the
// commercial role's. A new one is made with the catalogue right; an
// existing one is saved with either right and deleted with the catalogue
// right.
struct RecordAccess {
    bool structure = false;
    bool price = false;
    bool save = false;
    bool remove = false;

    bool operator==(const RecordAccess&) const = default;
};
RecordAccess recordAccess(const Permissions& rights, bool isNew);

// Short label of a role; "Unknown" for a number no role lists.
QString roleLabel(cv1::Role role);

// One-line help of a role; empty for a number no role lists.
QString roleHelp(cv1::Role role);

} // namespace quillane
