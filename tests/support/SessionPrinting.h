#pragma once
// How test failures show a saved session: the user and the flag, never the
// token itself.

#include "console/state/SavedSession.h"

#include <ostream>

namespace quillane {

inline void PrintTo(const SavedSession& session, std::ostream* out)
{
    *out << "{" << session.username.toStdString() << ", token of " << session.token.size()
         << " chars, identity=" << session.identity << "}";
}

} // namespace quillane
