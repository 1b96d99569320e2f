#pragma once

#include <QString>

namespace quillane {

// The update directory under a home directory:
// <home>/Library/Application Support/com.velmora.quillane/update (not created).
QString updateDirFor(const QString& home);

// The update directory of this user, from the environment variable HOME
// (the empty text when it is not set).
QString updateDirFor();

} // namespace quillane
