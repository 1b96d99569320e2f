#pragma once
// The whole kit in one include, for screens.
//
// Conventions every control follows:
// - A control is a persistent widget with a `Config` (plain values plus
//   callbacks) given to its constructor and again to `configure()` whenever
//   the owner's state changes. `configure()` keeps what the user sees (text,
//   cursor, focus, hover, scroll) and changes only what differs.
// - The owner holds every value; a control reports what the user asked for
//   through its callback and waits for the owner to configure it with the
//   new value. A control without its callback is disabled.
// - Text input goes through a `TextController` that the form owns.
// - Identifiers are object names; painted parts expose their rectangles.
// - Every text is plain text.
// - Sheets and dialogs are pages of the window's navigator; their results
//   arrive later (a task or a callback), never from a nested event loop.

#include "kit/App.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Children.h"
#include "kit/Dialog.h"
#include "kit/DropSlot.h"
#include "kit/FormRow.h"
#include "kit/Icon.h"
#include "kit/List.h"
#include "kit/Menu.h"
#include "kit/Navigator.h"
#include "kit/RangeRuler.h"
#include "kit/Scaffold.h"
#include "kit/ScrollArea.h"
#include "kit/Sheet.h"
#include "kit/Sidebar.h"
#include "kit/Spinner.h"
#include "kit/SplitView.h"
#include "kit/Table.h"
#include "kit/TableCore.h"
#include "kit/Text.h"
#include "kit/TextField.h"
#include "kit/Theme.h"
#include "kit/Toggles.h"
