/*
 * Turns role numbers into the rights the console checks, and gives each role a label and a help
 * line. Each right is a plain set lookup on the held numbers. readCatalogue and recordAccess
 * combine those rights, and roleLabel and roleHelp map a role to its text.
 */
#include "console/state/Permissions.h"

namespace quillane {

Permissions::Permissions(QSet<int> roles)
    : m_roles(std::move(roles))
{
}

Permissions::Permissions(std::initializer_list<cv1::Role> roles)
{
    for (const cv1::Role role : roles)
        m_roles.insert(role);
}

Permissions Permissions::forUser(const cv1::User& user)
{
    // The user's role numbers are copied as ints, and a repeated number collapses in the set.
    return Permissions(QSet<int>(user.roles().begin(), user.roles().end()));
}

bool Permissions::readCatalogue() const
{
    // Only tenant roles, or only unlisted numbers, give false: for {ROLE_TENANT_OWNER} every term
    // here is false.
    return editCatalogue() || editPrices() || exportRelease() || holds(cv1::ROLE_VIEWER)
        || holds(cv1::ROLE_SCHEDULER);
}

RecordAccess recordAccess(const Permissions& rights, bool isNew)
{
    // A commercial-only user on an existing record gets price and save but not structure or
    // remove. On a new record, save falls to editCatalogue, so that user gets only price.
    return {.structure = rights.editCatalogue(),
            .price = rights.editPrices(),
            .save = isNew ? rights.editCatalogue() : rights.saveProfile(),
            .remove = !isNew && rights.editCatalogue()};
}

QString roleLabel(cv1::Role role)
{
    switch (role) {
    case cv1::ROLE_OWNER: return QStringLiteral("Owner");
    case cv1::ROLE_CATALOGUE: return QStringLiteral("Catalogue");
    case cv1::ROLE_COMMERCIAL: return QStringLiteral("Commercial");
    case cv1::ROLE_ENGINEER: return QStringLiteral("Engineer");
    case cv1::ROLE_VIEWER: return QStringLiteral("Viewer");
    case cv1::ROLE_SCHEDULER: return QStringLiteral("Scheduler (EPG)");
    case cv1::ROLE_TENANT_VIEWER: return QStringLiteral("Tenant viewer");
    case cv1::ROLE_TENANT_ENGINEER: return QStringLiteral("Tenant engineer");
    case cv1::ROLE_TENANT_OWNER: return QStringLiteral("Tenant owner");
    // Any number outside the listed roles lands here, so the label is never empty.
    default: return QStringLiteral("Unknown");
    }
}

QString roleHelp(cv1::Role role)
{
    switch (role) {
    case cv1::ROLE_OWNER:
        return QStringLiteral("Everything, including users; exports and approves exports");
    case cv1::ROLE_CATALOGUE:
        return QStringLiteral("Channels, bundles and packages (structure); no prices, no export");
    case cv1::ROLE_COMMERCIAL:
        return QStringLiteral("Prices and commercial terms; no export");
    case cv1::ROLE_ENGINEER:
        return QStringLiteral(
            "Exports, and approves a change that affects subscribers when someone else made it");
    case cv1::ROLE_VIEWER:
        return QStringLiteral("Reads everything except device counts; changes nothing");
    case cv1::ROLE_SCHEDULER:
        return QStringLiteral("Edits the programme guide in Sorvane EPG; read-only here");
    case cv1::ROLE_TENANT_VIEWER:
        return QStringLiteral("Roostane: reads tenants, relays and gateways; nothing of the catalogue");
    case cv1::ROLE_TENANT_ENGINEER:
        return QStringLiteral("Roostane: tenant engineering; nothing of the catalogue");
    case cv1::ROLE_TENANT_OWNER:
        return QStringLiteral("Roostane: owns tenants (privileged); nothing of the catalogue");
    // Unlike roleLabel, an unlisted role gives an empty string.
    default:
        return {};
    }
}

} // namespace quillane
