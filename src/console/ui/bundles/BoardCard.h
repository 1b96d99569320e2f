#pragma once
// A card of the bundles board and the plain functions of the board: what a
// card shows, where a number lies against its bundle's range, and the texts
// of column headers and drag pills.

#include "wire/Wire.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// --- plain functions of the board ---

// Whether a number lies outside `bundle`'s range (never without a bundle or
// a number).
bool isOutOfRange(qint64 lcn, const std::optional<cv1::Bundle>& bundle);
bool isOutOfRange(const cv1::Channel& channel, const std::optional<cv1::Bundle>& bundle);
// The display name, or the id when it is empty.
QString cardName(const cv1::Channel& channel);
// The pill under the pointer: the name for one id, else "n channels".
QString pillText(const QStringList& payload, const QString& name);
// "Base  ·  LCN 100-199  ·  ₱129.00 / sub / month"
QString bundleSubtitle(const cv1::Bundle& bundle);
// "12 channels"
QString unbundledSubtitle(qsizetype count);
// The order of a bundle's cards: numbered by number, then unnumbered, ties
// by id (the renumber plan's order).
bool planOrderLess(const cv1::Channel* a, const cv1::Channel* b);

// One card: what it shows, copied out of the catalogue.
struct BoardCard {
    static constexpr int height = 34; // 2 margin above and below included
    static constexpr int padding = 6; // around the list of cards

    QString id;
    qint64 lcn = 0;
    QString name; // the display name, or the id

    static BoardCard of(const cv1::Channel& channel);
    bool operator==(const BoardCard&) const = default;
};

} // namespace quillane
