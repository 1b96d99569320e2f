#pragma once
// The channels table's columns: what each shows of a channel and how it
// sorts.

#include "kit/Table.h"
#include "wire/Wire.h"

#include <QHash>
#include <QString>

namespace quillane {

using ChannelRow = const cv1::Channel*;

// The table's columns; `bundleLabels` maps a bundle id to its label.
QList<VelmoraColumn<ChannelRow>> channelColumns(QHash<QString, QString> bundleLabels);

} // namespace quillane
