#pragma once
// The text that marks which computer wrote a to-do or a note revision: the
// pretty host name (hostnamectl's PRETTY_HOSTNAME in /etc/machine-info), else
// the host name, else "Mac", followed by a short suffix derived from
// /etc/machine-id. Many Linux machines share a host name ("debian",
// "localhost"); the suffix keeps two of them from overwriting each other's
// note revision. It is stable for the life of the installation and does not
// reveal the machine id itself. Each install (each home on the computer)
// adds its own install id to the suffix, so two homes write as two devices.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace DeviceIdentifier {

struct Sources {
    /// The file system root the /etc and /var files are read under.
    std::filesystem::path root = "/";
    /// The kernel's host name; empty when it has none.
    std::function<std::string()> hostName;
};

/// The identifier of this computer, e.g. "Ann's Laptop (3fa91c)". Every
/// install on the computer shares it; kept to recognise what installs wrote
/// under it before each had an identifier of its own.
std::string current(const Sources& sources = {});

/// The identifier of one install on this computer, e.g. "Ann's Laptop
/// (3fa91c0e)": two homes on one computer write notes and to-dos as two
/// devices. Stable while the install id and the machine id are.
std::string forInstall(std::string_view installID, const Sources& sources = {});

/// The machine part of the identifier alone ("3fa91c"): stable while the
/// machine id is, whatever the host is called; empty without a machine id.
std::string machineTag(const Sources& sources = {});

/// The system's host name (gethostname), empty on failure.
std::string systemHostName();

} // namespace DeviceIdentifier
