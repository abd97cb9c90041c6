#pragma once

#include <string>

/// The association of project files (".weaveproj") with this program for the user, by the XDG rules:
/// a MIME package that declares the type, a desktop entry that opens it with the program, and the
/// default application in "mimeapps.list". Each file is replaced atomically, so a failed write leaves
/// the old file.
namespace HxFileAssociation
{
/// The program identifier that the desktop entry is named after.
constexpr const char* ProgramIdentifier = "Pelk.LandweaveProjectFile";
constexpr const char* MimeType = "application/x-weaveproj";

/// The user's data and configuration folders: `$XDG_DATA_HOME` (else "~/.local/share") and
/// `$XDG_CONFIG_HOME` (else "~/.config").
struct Locations
{
    std::string dataHome;
    std::string configHome;

    static Locations FromEnvironment();
    std::string MimePackageFile() const;
    std::string DesktopEntryFile() const;
    std::string MimeAppsFile() const;
};

/// Whether project files open with `executable`: "mimeapps.list" names, as the first default of the
/// type, a desktop entry whose name begins with the program identifier (compared without regard to
/// case), and that entry's command starts with exactly `executable` (paths compare case-sensitively).
/// Anything missing or unreadable counts as not associated.
bool IsAssociated(const Locations& locations, const std::string& executable);

/// Writes the MIME package, the desktop entry and the default application, in this order; stops at
/// the first that fails, keeping those written. False when one failed, with the file and the
/// system's reason in `reason` when given.
[[nodiscard]] bool Register(const Locations& locations, const std::string& executable,
                            std::string* reason = nullptr);

/// `path` as one argument of a desktop entry's "Exec" key: double-quoted with '"', '`', '$' and '\'
/// escaped and '%' doubled, then escaped as a string value of the entry ('\' doubled).
std::string QuoteExecArgument(const std::string& path);

/// The first argument of an "Exec" value as written in the entry; empty when it cannot be read.
std::string FirstExecArgument(const std::string& execValue);
} // namespace HxFileAssociation
