#pragma once
// Links in a Plugins folder: a junction, a symbolic link, or anything else that leads elsewhere.
// The uninstall deletes nothing through one, since what lies behind it is not the plug-in's.
#include <string>

// True when folder\name is a reparse point or is reached as another path than that (Wine shows a
// link to a file as a plain file but resolves it), or cannot be looked at. False when it is not there.
bool IsLink(const std::wstring& folder, const std::wstring& name);

// True when folder (a folder itself, not a link) holds a link at any depth, or a part of it cannot
// be looked at.
bool HoldsLink(const std::wstring& folder);
