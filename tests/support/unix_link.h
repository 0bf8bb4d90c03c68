#pragma once
// Links made from outside the program, as another account's junction would be: Wine's
// CreateSymbolicLinkW makes nothing, but Wine shows the Unix links that ln makes.
#include <string>

namespace vqtest {

// A symbolic link at link (which must not exist) to target, both Windows paths; true once the
// link can be seen.
bool MakeUnixLink(const std::wstring& link, const std::wstring& target);

// Removes the link itself from outside, never what it leads to (Wine cannot remove a link to a
// folder); true once it is gone.
bool RemoveUnixLink(const std::wstring& link);

// Renames the folder at path to movedTo and puts a link to target in its place, from outside, in
// one Unix process: what another program could do between two steps of this one.
bool SwapFolderForLink(const std::wstring& path, const std::wstring& movedTo, const std::wstring& target);

}  // namespace vqtest
