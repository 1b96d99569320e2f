#pragma once
// Where the installer finds the system tools it runs. On the platform the
// installer was written for these are the system's own tools; where a tool
// is missing, the program ships a small stand-in beside itself (in the
// bundle's Contents/Helpers) that speaks the same command line.

#include <QString>

namespace quillane {

struct ToolPaths {
    QString ditto;    // unpacks ("-x -k archive dir") and copies ("src dst") bundles
    QString xattr;    // "-dr com.apple.quarantine path"
    QString plutil;   // "-extract KEY raw -o - Info.plist"
    QString codesign; // "--verify --deep --strict bundle"
    QString chmod;    // "700 file"
    QString sh;       // runs the helper script
    QString open;     // starts an application bundle

    bool operator==(const ToolPaths&) const = default;

    // The system's own tools (/usr/bin/ditto and the others).
    static ToolPaths system();

    // The stand-ins in `helpersDir` for the tools this platform lacks;
    // chmod and sh stay the system's own.
    static ToolPaths standIns(const QString& helpersDir);

    // The table for the running program: the system's own tools where the
    // platform has them, otherwise the stand-ins shipped in the Helpers
    // folder of the running bundle.
    static ToolPaths forThisProcess();

    // The Helpers folder of the bundle that holds the running executable
    // (or of the executable's folder when it is not in a bundle).
    static QString helpersDirOfThisProcess();
};

} // namespace quillane
