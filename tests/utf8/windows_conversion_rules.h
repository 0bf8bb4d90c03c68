#pragma once
// Wine converts into UTF-8 with whatever flags it is given; Windows refuses some of them. Every
// program of the UTF-8 build calls WideCharToMultiByte and MultiByteToWideChar through checks that
// refuse what Windows refuses, so that a call that would fail on a real Windows fails here too.
namespace utf8test {

// Calls of WideCharToMultiByte from this program since it started, and how many of them the
// checks refused.
long NarrowingCalls();
long RefusedNarrowings();

// False when the checks could not be put in front of the program's calls.
bool WindowsRulesInForce();

}  // namespace utf8test
